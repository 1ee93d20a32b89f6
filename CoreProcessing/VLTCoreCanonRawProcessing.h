// The Canon raw codec. A CR2 file keeps its image data in clear: the encoder checks the CR2
// header, walks the file's four IFDs to the data of each image and seals that data in memory
// only to report, in the system log, how long it is before and after sealing. The decoder only
// checks that the file can be opened for reading and writing. Neither ever writes to the file.
#pragma once

#include "VLTTypes.h"

// 0 once the header has passed, whatever the IFDs hold (images the walk cannot find inside the
// file are reported as missing); 2348 when the file cannot be opened for reading and writing or
// the header is not a CR2 header of major version 2; 2350/2351 missing path/password.
VLTResult VLTEncodeCanonRawFileAtPath(const char* path, const char* password) noexcept;

// 0 when the file can be opened for reading and writing, 2348 when not; 2350/2351.
VLTResult VLTDecodeCanonRawFileAtPath(const char* path, const char* password) noexcept;
