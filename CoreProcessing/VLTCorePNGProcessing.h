// The PNG codec: hides and restores the image data of a PNG file in place. Sealing takes every
// chunk from the first IDAT to the last IDAT or fdAT (the picture and every APNG frame), whole,
// into one sealed payload carried by "vlSd" chunks, and puts a stand-in IDAT in their place that
// shows an empty image of the same size; the file stays a well-formed PNG with the same IHDR.
// Files sealed by the first form (the first IDAT chunk's data replaced by its payload) are still
// restored. Restoring gives the chunks back byte for byte, damaged CRCs included, and keeps any
// chunk another program added to the sealed file. See VLTPNGPayloadLocator.h for both forms.
#pragma once

#include "VLTPNGCrc.h"
#include "VLTTypes.h"

// 0 sealed; 2347 not a PNG, no IDAT chunk, or an image header no stand-in can be made for;
// 2348 cannot open, image data cut off by the end of the file, frame data before the image data,
// sealing failed or failed write; 2349 already sealed; 2350/2351 missing path/password. On
// failure the file is unchanged.
VLTResult VLTEncodePNGFileAtPath(const char* path, const char* password) noexcept;

// 0 restored (also: not a PNG or no IDAT chunk, nothing changed); 2345 wrong password; 2352 the
// sealed payload is damaged; 2348 as above; 2349 not sealed; 2350/2351. On failure the file is
// unchanged.
VLTResult VLTDecodePNGFileAtPath(const char* path, const char* password) noexcept;
