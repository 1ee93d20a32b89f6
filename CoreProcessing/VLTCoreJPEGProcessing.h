// The JPEG codec: hides the picture of a JPEG file in place. Everything from the end of the
// first start-of-scan header to the end of the file (the scan data, later scans and tables, the
// end of image and anything after it) is replaced by a sealed payload followed by FF D9; the
// scan data of the thumbnail inside each EXIF APP1 segment is byte-scrambled. The segments
// before the scan stay readable, so the file is still a JPEG of the same dimensions. Files
// sealed by the first form (up to the last two bytes only) are still restored; see
// VLTJPEGPayloadLocator.h.
//
// Both functions check the path (2350) and the password (2351), open the file for reading and
// writing in place (2348), walk it in memory and write it once. A call that returns anything
// but kVLTResultOK leaves the file byte for byte as it was.
#pragma once

#include "VLTTypes.h"

#include <cstdint>

// 0: sealed. 2347: not a JPEG, or one with no start of scan (nothing to hide). 2348: cannot open, read or write, an EXIF
// segment of unknown byte order, or no memory. 2349: already sealed.
VLTResult VLTEncodeJPEGFileAtPath(const char* path, const char* password) noexcept;

// 0: restored (or no start-of-scan met: nothing changed). 2345: wrong password. 2352: the
// sealed payload is damaged. 2347: not a JPEG. 2348: as for the encoder, and a file shorter than two bytes.
// 2349: not sealed.
VLTResult VLTDecodeJPEGFileAtPath(const char* path, const char* password) noexcept;

// The name of a JPEG marker for the log, "unknown type" for markers it does not list.
const char* _EXIFChunkName(std::uint16_t marker) noexcept;
