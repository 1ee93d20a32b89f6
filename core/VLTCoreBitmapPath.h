// The bitmap path of the processing unit, for types without a codec: each decoded image's
// pixel bytes are sealed (or unsealed) as a whole, and a new image of the same geometry carries
// the result. A sealed image's pixel bytes begin with "XTLV" and are exactly as long as the
// clear ones, so width, height and pixel format stay.
#pragma once

#include "VLTCoreDecodedImages.h"
#include "VLTTypes.h"

#include <vector>

class VLTImageDestination;

// Appends one new image per image to `processed`. Encrypt: 2349 for pixel bytes that already
// begin with the payload magic, 2348 when they do not compress enough for the sized payload. Decrypt: 2349 for pixel bytes without the payload
// magic, 2352 for a payload whose header shows damage, 2345 for a payload that does not unseal to
// exactly the pixel bytes' length. Stops at
// the first failure.
VLTResult VLTBitmapPathProcessImages(const std::vector<VLTImageRef>& images, VLTOperation operation,
                                     const char* password, std::vector<VLTImageRef>& processed) noexcept;

// The writing step: adds each processed image to the writer (with entry i of `properties` when
// given), finalizes it and flushes the written file. 2348 when there is no writer (a type the
// platform cannot write, GIF among them), an image is refused, or the file cannot be written or
// flushed; nothing is left at the destination then.
VLTResult VLTWriteProcessedImages(VLTImageDestination* writer, const std::vector<VLTImageRef>& processed,
                                  const std::vector<VLTImageProperties>* properties) noexcept;
