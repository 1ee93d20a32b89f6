// The TIFF codec: hides and restores the strips of a TIFF file's first image in place. When the
// sealed payload does not fit in the strips, its excess goes into one added entry at the end of
// IFD0 (tag 0xF3B9, type UNDEFINED), everything after IFD0 moves by that entry's 12 bytes and the
// offsets pointing there are corrected; decoding undoes all of it, byte for byte.
#pragma once

#include "VLTTypes.h"

#include <cstdint>

// The private tag of the entry that keeps a grown payload's excess bytes.
inline constexpr std::uint16_t kVLTTiffTagPayloadExcess = 0xF3B9;

// 0 sealed; 2347 no strips or no strip bytes (nothing to hide); 2348 cannot open, not a TIFF,
// malformed structure or failed write; 2349 already sealed (the strips begin with the payload
// magic or IFD0 holds the excess entry); 2350/2351 missing path/password. On failure the file is
// unchanged.
VLTResult VLTEncodeTiffFileAtPath(const char* path, const char* password) noexcept;

// 0 restored (also: no strips, nothing changed); 2345 wrong password or no payload in the strips;
// 2352 a damaged payload; 2348 as above; 2350/2351. On failure the file is unchanged.
VLTResult VLTDecodeTiffFileAtPath(const char* path, const char* password) noexcept;

// The name of a tag for log lines; "" for a tag outside the short list.
const char* VLTTiffNameForTag(std::uint16_t tag) noexcept;
