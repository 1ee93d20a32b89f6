// The Nikon raw codec. A NEF file keeps its data in clear: the encoder only checks that the file
// begins with a TIFF header, the decoder that the file can be opened for reading and writing.
// Neither ever writes to the file.
#pragma once

#include "VLTTypes.h"

// 0 when the file begins with "MM" or "II" followed by 42 in that byte order; 2348 when it
// cannot be opened for reading and writing or has no such header; 2350/2351 missing
// path/password.
VLTResult VLTEncodeNikonRawFileAtPath(const char* path, const char* password) noexcept;

// 0 when the file can be opened for reading and writing, 2348 when not; 2350/2351.
VLTResult VLTDecodeNikonRawFileAtPath(const char* path, const char* password) noexcept;
