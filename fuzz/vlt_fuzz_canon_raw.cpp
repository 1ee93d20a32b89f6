// Fuzzes the Canon raw walk: the header and the chain of four IFDs over any bytes must end
// without reading outside them, and every image it reports must lie inside the file.
#include "VLTCanonRawWalk.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto header = VLTCanonRawReadHeader(bytes);
  if (!header) return 0;
  const VLTCanonRawLayout layout = VLTCanonRawWalk(bytes, *header);
  for (const auto& image : layout.images) {
    if (!image) continue;
    if (std::uint64_t{image->dataStart} + image->dataSize > size) std::abort();
  }
  return 0;
}
