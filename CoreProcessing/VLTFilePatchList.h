// Patches gathered for one VLTInPlaceFile::rewrite, in the order they are to be written, with
// the small buffers some of them need (corrected offsets, added fields) kept alive beside them.
#pragma once

#include "VLTFileAccess.h"

#include <deque>
#include <span>
#include <vector>

class VLTFilePatchList {
 public:
  // `bytes` must outlive the list (the file's contents, a payload).
  void add(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    _patches.push_back({offset, bytes});
  }
  // The list keeps `bytes` itself.
  void addOwned(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
    _owned.push_back(std::move(bytes));
    add(offset, _owned.back());
  }
  std::span<const VLTFilePatch> patches() const noexcept { return _patches; }

 private:
  std::vector<VLTFilePatch> _patches;
  std::deque<std::vector<std::uint8_t>> _owned;  // a deque never moves its elements
};
