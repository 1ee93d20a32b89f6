// The PNG codec: hides and restores the data of a PNG file's first IDAT chunk in place. The
// chunk's data becomes the sealed payload: sized (the chunk and the file keep their lengths)
// when it fits, grown otherwise (the chunk's length grows and the chunks after it move). The
// chunk's CRC is kept valid and every other chunk stays as it was; decoding restores the file
// byte for byte.
#pragma once

#include "VLTPNGCrc.h"
#include "VLTTypes.h"

// 0 sealed; 2347 not a PNG or no IDAT chunk; 2348 cannot open, damaged first IDAT, sealing
// failed or failed write; 2349 already sealed; 2350/2351 missing path/password. On failure the
// file is unchanged.
VLTResult VLTEncodePNGFileAtPath(const char* path, const char* password) noexcept;

// 0 restored (also: not a PNG or no IDAT chunk, nothing changed); 2345 wrong password or damaged
// payload; 2348 as above; 2349 not sealed; 2350/2351. On failure the file is unchanged.
VLTResult VLTDecodePNGFileAtPath(const char* path, const char* password) noexcept;
