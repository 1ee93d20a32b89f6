// The GIF codec: GIF files are not sealed by a codec. Both functions check their arguments and
// never open the file.
#pragma once

#include "VLTTypes.h"

// 0 when both arguments are non-empty (whether or not a file exists); 2350/2351 otherwise.
VLTResult VLTEncodeGIFFileAtPath(const char* path, const char* password) noexcept;
VLTResult VLTDecodeGIFFileAtPath(const char* path, const char* password) noexcept;
