/*
 * Copies a regular file into an anonymous memory file and exposes it through its /proc/self/fd
 * path. The object owns the descriptor and closes it when destroyed. A move hands ownership over
 * and leaves -1 behind, so the descriptor is closed only once.
 */
#include "VLTMemoryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool _copyAll(int in, int out, off_t length) {
  off_t offset = 0;
  while (offset < length) {
    // sendfile advances offset itself, so a partial copy loops back for the rest.
    const ssize_t sent = ::sendfile(out, in, &offset, static_cast<std::size_t>(length - offset));
    if (sent < 0 && errno == EINTR) continue;
    // A zero return before reaching length means the input ended early.
    if (sent <= 0) return false;  // an error, or the file shrank under us
  }
  return true;
}

}  // namespace

VLTMemoryFile::VLTMemoryFile(int descriptor)
    : _descriptor(descriptor), _path("/proc/self/fd/" + std::to_string(descriptor)) {}

VLTMemoryFile::VLTMemoryFile(VLTMemoryFile&& other) noexcept
    : _descriptor(other._descriptor), _path(std::move(other._path)) {
  other._descriptor = -1;
}

VLTMemoryFile::~VLTMemoryFile() {
  if (_descriptor >= 0) ::close(_descriptor);
}

std::optional<VLTMemoryFile> VLTMemoryFile::createCopyOf(const std::filesystem::path& source) noexcept {
  try {
    // O_NONBLOCK keeps open from hanging on a FIFO or a device before fstat rejects it.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return std::nullopt;
    struct stat status {};
    const bool regular = ::fstat(in, &status) == 0 && S_ISREG(status.st_mode);
    const int descriptor = regular ? ::memfd_create("vaultshot-check", MFD_CLOEXEC) : -1;
    if (descriptor < 0) {
      ::close(in);
      return std::nullopt;
    }
    // Wrapping the descriptor at once means every later return closes it.
    VLTMemoryFile file(descriptor);
    const bool copied = _copyAll(in, descriptor, status.st_size);
    ::close(in);
    if (!copied) return std::nullopt;
    return file;
  } catch (...) {
    return std::nullopt;
  }
}
