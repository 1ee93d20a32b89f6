// Ranges of bytes in a file, and the one check the TIFF walks make of them: that the places a
// payload is written to overlap nothing that locates them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct VLTByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// True when two of the ranges share a byte; empty ranges share none.
inline bool VLTByteRangesOverlap(std::vector<VLTByteRange> ranges) {
  std::erase_if(ranges, [](const VLTByteRange& range) { return range.length == 0; });
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  for (std::size_t index = 1; index < ranges.size(); ++index)
    if (ranges[index - 1].start + ranges[index - 1].length > ranges[index].start) return true;
  return false;
}
