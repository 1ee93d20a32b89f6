// The reversible byte scramble that hides embedded thumbnails: the bytes in reverse order, each
// one inverted (00 01 02 becomes FD FE FF). It is its own inverse, so the same step hides and
// restores. The regions of one file are scrambled in memory first and written as patches
// together with the rest of the file's changes, so a refused call never leaves them half done.
#pragma once

#include "VLTFileAccess.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// `output` must be as long as `input`; the two must not overlap.
void VLTScrambleBytes(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) noexcept;

class VLTThumbnailScramble {
 public:
  // Scrambles file[offset, offset + length) into memory; the range must lie inside the file.
  // Throws std::bad_alloc when memory runs out.
  void add(std::span<const std::uint8_t> file, std::size_t offset, std::size_t length);

  // Patches that write every scrambled region back to its place; valid while this lives.
  void appendPatches(std::vector<VLTFilePatch>& patches) const;

 private:
  struct _Region {
    std::size_t fileOffset;
    std::size_t bufferOffset;
    std::size_t length;
  };
  std::vector<std::uint8_t> _scrambled;  // all regions, one after the other
  std::vector<_Region> _regions;
};
