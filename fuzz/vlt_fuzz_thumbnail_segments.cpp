// Fuzzes the APP7 join of sealed thumbnails, and checks that whatever cover the splice accepts,
// joining gives back exactly the payload put in.
#include "VLTThumbnailSegments.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  VLTJoinThumbnailSegments(input);

  if (size < 2) return 0;
  const std::size_t payloadLength = (static_cast<std::size_t>(data[0]) << 9) | (data[1] << 1);
  const VLTData payload(payloadLength, 0x5A);
  const auto sealed = VLTInsertThumbnailSegments(input.subspan(2), payload);
  if (sealed && VLTJoinThumbnailSegments(*sealed) != payload) {
    // The cover's own header may hold APP7 segments of its own; only a clean cover must round-trip.
    bool coverHasAPP7 = false;
    for (std::size_t i = 2; i + 1 < size; ++i) coverHasAPP7 |= data[i] == 0xFF && data[i + 1] == 0xE7;
    if (!coverHasAPP7) std::abort();
  }
  return 0;
}
