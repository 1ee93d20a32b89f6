// The JPEG codec: hides the picture of a JPEG file in place. Everything from the end of the
// first start-of-scan header to the end of the file (the scan data, later scans and tables, the
// end of image and anything after it) is replaced by a sealed payload followed by FF D9. Every
// picture embedded in the segments before the scan (the EXIF thumbnail, maker-note previews)
// travels in the same payload, and its place holds a gray stand-in of the same length. The
// segments before the scan stay readable otherwise, so the file is still a JPEG of the same
// dimensions, and editors may rewrite its metadata: restoring finds the stand-ins by content.
// Files sealed by the earlier forms are still restored; see VLTJPEGPayloadLocator.h.
//
// Both functions check the path (2350) and the password (2351), open the file for reading and
// writing in place (2348), walk it in memory and write it once. A call that returns anything
// but kVLTResultOK leaves the file byte for byte as it was.
#pragma once

#include "VLTTypes.h"

#include <cstdint>

// 0: sealed. 2347: not a JPEG, or one with no start of scan (nothing to hide). 2348: cannot
// open, read or write, or no memory. 2349: already sealed.
VLTResult VLTEncodeJPEGFileAtPath(const char* path, const char* password) noexcept;

// 0: restored (or no start-of-scan met: nothing changed); previews whose stand-ins another
// program removed are not put back, which the log says. 2345: wrong password. 2352: the sealed
// payload is damaged. 2347: not a JPEG. 2348: as for the encoder, a file shorter than two
// bytes, and a file of the earlier forms with an EXIF segment of unknown byte order. 2349: not
// sealed.
VLTResult VLTDecodeJPEGFileAtPath(const char* path, const char* password) noexcept;

// The name of a JPEG marker for the log, "unknown type" for markers it does not list.
const char* _EXIFChunkName(std::uint16_t marker) noexcept;
