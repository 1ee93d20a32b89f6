// The TIFF codec: hides and restores every picture of a TIFF file in place. All blocks of image
// data (the strips or tiles of every IFD in the chain and of their SubIFDs, and JPEG thumbnails
// an IFD points to) are sealed into one payload written across them; when it does not fit there,
// its excess goes with a copy of IFD0 appended to the file (VLTTiffSealedIFD0.h), and nothing
// else moves. Files sealed by the first form (the strips of IFD0 only, grown by an entry added
// to IFD0) are still restored. Restoring gives the file back byte for byte. BigTIFF files are
// refused. See VLTTiffPayloadLocator.h for both forms.
#pragma once

#include "VLTTypes.h"

#include <cstdint>

// The private tag of the entry that kept a first-form grown payload's excess bytes.
inline constexpr std::uint16_t kVLTTiffTagPayloadExcess = 0xF3B9;

// 0 sealed; 2347 BigTIFF, or no image data (nothing to hide); 2348 cannot open, not a TIFF,
// malformed structure (blocks past the end of the file or over one another or the IFDs), too
// large to grow, or failed write; 2349 already sealed; 2350/2351 missing path/password. On
// failure the file is unchanged.
VLTResult VLTEncodeTiffFileAtPath(const char* path, const char* password) noexcept;

// 0 restored (also: no image data, nothing changed); 2345 wrong password or no payload in the
// image data; 2347 BigTIFF; 2352 a damaged payload or damaged added entries; 2348 as above;
// 2350/2351. On failure the file is unchanged.
VLTResult VLTDecodeTiffFileAtPath(const char* path, const char* password) noexcept;

// The name of a tag for log lines; "" for a tag outside the short list.
const char* VLTTiffNameForTag(std::uint16_t tag) noexcept;
