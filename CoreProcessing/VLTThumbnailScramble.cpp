/*
 * Scrambles each added region into one shared buffer, then emits one patch per region that points
 * into that buffer.
 */
#include "VLTThumbnailScramble.h"

void VLTScrambleBytes(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) noexcept {
  const std::size_t size = input.size();
  for (std::size_t i = 0; i < size; ++i)
    output[size - 1 - i] = static_cast<std::uint8_t>(~input[i]);
}

void VLTThumbnailScramble::add(std::span<const std::uint8_t> file, std::size_t offset,
                               std::size_t length) {
  const std::size_t bufferOffset = _scrambled.size();
  _regions.push_back({offset, bufferOffset, length});
  // Resizing may move _scrambled, so regions keep buffer offsets, and spans are taken only in
  // appendPatches after the last add.
  _scrambled.resize(bufferOffset + length);
  VLTScrambleBytes(file.subspan(offset, length),
                   std::span<std::uint8_t>(_scrambled).subspan(bufferOffset, length));
}

void VLTThumbnailScramble::appendPatches(std::vector<VLTFilePatch>& patches) const {
  const std::span<const std::uint8_t> scrambled(_scrambled);
  for (const auto& region : _regions)
    patches.push_back({region.fileOffset, scrambled.subspan(region.bufferOffset, region.length)});
}
