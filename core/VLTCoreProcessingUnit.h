// The processing unit: applies one operation (encrypt 27, decrypt 28, inject 29) to one picture
// file, from a source access point to a destination access point.
//
// Encrypt and decrypt go through the file's codec where it has one (PNG, TIFF, CR2 and JPEG
// both ways, NEF when encrypting): the destination becomes a copy of the source that the codec
// rewrites in place, then flushed to disk. Other types go through the bitmap path: each decoded
// image's pixel bytes are sealed or unsealed as a whole and written through the destination's
// image writer. Inject writes images handed to the unit, without sealing.
//
// The source file is never written. A run that returns anything but 0 leaves no output at the
// destination: the codec path removes its copy, the bitmap path and inject never finalize the
// writer (or remove a written file that cannot be flushed). Images are decoded only when a
// path needs them: the codec path never decodes the source.
//
// Usage, as the workflows do it:
//   VLTAccessPointOwner source(VLTAccessPointCreateAtURL(original, kVLTAccessPointSource, nullptr, false));
//   const auto properties = VLTAccessPointCopyProperties(source.get());
//   VLTAccessPointOwner destination(VLTAccessPointCreateAtURL(
//       temporary, kVLTAccessPointDestination, properties ? &*properties : nullptr, false));
//   VLTProcessingUnitOwner unit(VLTProcessingUnitCreateWithAccessPointsAndType(
//       source.get(), destination.get(), kVLTOperationEncrypt, password));
//   const VLTResult result = VLTProcessingUnitDoOperation(unit.get());  // 2348 for no unit
//   unit.reset();  // before the access points
#pragma once

#include "VLTCoreAccessPoint.h"
#include "VLTCoreDecodedImages.h"
#include "VLTTypes.h"

#include <cstdint>
#include <memory>

struct VLTProcessingUnit;

// Nothing when an access point is missing, the source has no image reader or the destination
// is not a destination, the operation is not 27, 28 or 29, or no password is given for 27 or
// 28. `password` is NUL-terminated UTF-8; the unit keeps a copy. The access points are not
// owned: release them after the unit.
VLTProcessingUnit* VLTProcessingUnitCreateWithAccessPointsAndType(VLTAccessPoint* source,
                                                                  VLTAccessPoint* destination,
                                                                  VLTOperation operation,
                                                                  const char* password) noexcept;

// 0 on success. Otherwise the first failure: 2351 for 27 or 28 with an empty password
// (nothing is done then), 2346 the destination cannot be prepared (or names the source file itself),
// 2350 no path for it, a codec's result, and in the bitmap path 2349 (encrypting sealed pixels,
// decrypting clear ones), 2345 (will not unseal), 2352 (a damaged payload), 2348 (pixels that do
// not compress enough, a type that cannot be written, such as GIF, nothing to write, or a failed
// write). 2348 for no unit.
VLTResult VLTProcessingUnitDoOperation(VLTProcessingUnit* unit) noexcept;

// Stores `image` for inject at `index`: 0 appends; a larger index pads the list with empty
// places up to it and stores the image there. Nothing for no unit, no image, or a negative
// index.
void VLTProcessingUnitInjectImageAtIndex(VLTProcessingUnit* unit, VLTImageRef image,
                                         std::int32_t index) noexcept;

// The processed image at `index` of the last run, owned by the unit (valid until the next run
// or the release). After a PNG or JPEG decrypt these are the restored file's images, decoded at
// the first call. Nothing for no unit or an index outside the list.
const VLTImage* VLTProcessingUnitCopyProcessedImageAtIndex(VLTProcessingUnit* unit,
                                                           std::int32_t index) noexcept;

// Releases everything the unit holds except the access points; wipes its password copy.
void VLTProcessingUnitRelease(VLTProcessingUnit* unit) noexcept;

struct VLTProcessingUnitReleaser {
  void operator()(VLTProcessingUnit* unit) const noexcept { VLTProcessingUnitRelease(unit); }
};
using VLTProcessingUnitOwner = std::unique_ptr<VLTProcessingUnit, VLTProcessingUnitReleaser>;
