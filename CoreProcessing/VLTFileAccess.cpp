/*
 * Holds a picture file open read-write together with an in-memory copy of its original bytes. open
 * reads the whole regular file into that copy with pread. rewrite writes each patch with pwrite
 * and then truncates to the new size. On a failed write or truncate, it writes the copy back from
 * the lowest offset touched and restores the original length. The descriptor, buffer and size move
 * together, and whichever object owns the descriptor closes it.
 */
#include "VLTFileAccess.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool _VLTReadWhole(int descriptor, std::unique_ptr<std::uint8_t[]>& contents, std::size_t& size) {
  struct stat status {};
  // The size comes from fstat, so bytes appended after this call are never read, and anything but
  // a regular file is refused.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  size = static_cast<std::size_t>(status.st_size);
  contents = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(descriptor, contents.get() + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank under us
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<VLTInPlaceFile> VLTInPlaceFile::open(const char* path) noexcept {
  if (!path || !*path) return std::nullopt;
  const int descriptor = ::open(path, O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return std::nullopt;
  // A size too large to allocate throws bad_alloc here; catching it keeps open noexcept and lets
  // the descriptor be closed below.
  try {
    std::unique_ptr<std::uint8_t[]> contents;
    std::size_t size = 0;
    if (_VLTReadWhole(descriptor, contents, size))
      return VLTInPlaceFile(descriptor, std::move(contents), size);
  } catch (const std::bad_alloc&) {
  }
  ::close(descriptor);
  return std::nullopt;
}

VLTInPlaceFile::VLTInPlaceFile(VLTInPlaceFile&& other) noexcept
    : _descriptor(std::exchange(other._descriptor, -1)),
      _contents(std::move(other._contents)),
      _size(std::exchange(other._size, 0)) {}

VLTInPlaceFile& VLTInPlaceFile::operator=(VLTInPlaceFile&& other) noexcept {
  if (this != &other) {
    if (_descriptor >= 0) ::close(_descriptor);
    _descriptor = std::exchange(other._descriptor, -1);
    _contents = std::move(other._contents);
    _size = std::exchange(other._size, 0);
  }
  return *this;
}

VLTInPlaceFile::~VLTInPlaceFile() {
  if (_descriptor >= 0) ::close(_descriptor);
}

bool VLTInPlaceFile::_writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = pwrite(_descriptor, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool VLTInPlaceFile::_restoreOriginal(std::uint64_t fromOffset) noexcept {
  // Clamping to the original size means a patch that lay wholly past the old end writes nothing
  // back. For example, fromOffset 900 on a 600-byte file rewrites no bytes, and ftruncate cuts the
  // file back to 600.
  const std::uint64_t start = std::min<std::uint64_t>(fromOffset, _size);
  return _writeAt(start, contents().subspan(start)) && ftruncate(_descriptor, static_cast<off_t>(_size)) == 0;
}

bool VLTInPlaceFile::rewrite(std::span<const VLTFilePatch> patches, std::uint64_t newSize) noexcept {
  // Starting from newSize lets a failed truncate with no patches still restore everything from the
  // cut point onward.
  std::uint64_t firstTouched = newSize;
  for (const auto& patch : patches) firstTouched = std::min(firstTouched, patch.offset);
  for (const auto& patch : patches) {
    if (!_writeAt(patch.offset, patch.bytes)) {
      _restoreOriginal(firstTouched);
      return false;
    }
  }
  if (ftruncate(_descriptor, static_cast<off_t>(newSize)) != 0) {
    _restoreOriginal(firstTouched);
    return false;
  }
  return true;
}
