// In-place access to a picture file for the codecs. The file is opened for reading and writing
// without being created or truncated, and read whole: the walks then run over memory with the
// checked reader. Rewriting goes through patches; when any write fails the original bytes,
// still in memory, are written back, so a call that reports failure leaves the file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// Bytes to write at an offset of the file. The bytes may point into the file's original
// contents (a tail moved to a new place, say): patches are written from memory, in order.
struct VLTFilePatch {
  std::uint64_t offset = 0;
  std::span<const std::uint8_t> bytes;
};

class VLTInPlaceFile {
 public:
  // Opens a regular file for reading and writing and reads it whole; nothing when the path
  // cannot be opened that way or read.
  static std::optional<VLTInPlaceFile> open(const char* path) noexcept;

  VLTInPlaceFile(VLTInPlaceFile&& other) noexcept;
  VLTInPlaceFile& operator=(VLTInPlaceFile&& other) noexcept;
  VLTInPlaceFile(const VLTInPlaceFile&) = delete;
  VLTInPlaceFile& operator=(const VLTInPlaceFile&) = delete;
  ~VLTInPlaceFile();

  // The file's bytes as they were when it was opened.
  std::span<const std::uint8_t> contents() const noexcept { return {_contents.get(), _size}; }

  // Writes the patches in order, then sets the file's length to `newSize`. On any failure
  // the original contents are written back and the length restored; returns false then.
  bool rewrite(std::span<const VLTFilePatch> patches, std::uint64_t newSize) noexcept;

 private:
  VLTInPlaceFile(int descriptor, std::unique_ptr<std::uint8_t[]> contents, std::size_t size) noexcept
      : _descriptor(descriptor), _contents(std::move(contents)), _size(size) {}

  bool _writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) noexcept;
  bool _restoreOriginal(std::uint64_t fromOffset) noexcept;

  int _descriptor = -1;
  // Not zero-filled first: every byte is read from the file before anyone looks at it.
  std::unique_ptr<std::uint8_t[]> _contents;
  std::size_t _size = 0;
};
