/*
 * Checks a codec's arguments, opens the path for reading and writing without blocking, and reads
 * at most `count` bytes from its start. _VLTDescriptor closes the descriptor on every return,
 * including the one from the catch.
 */
#include "VLTCodecFileProbe.h"

#include "VLTCodecFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class _VLTDescriptor {
 public:
  explicit _VLTDescriptor(int descriptor) noexcept : _descriptor(descriptor) {}
  _VLTDescriptor(const _VLTDescriptor&) = delete;
  _VLTDescriptor& operator=(const _VLTDescriptor&) = delete;
  ~_VLTDescriptor() {
    // A failed open leaves a negative value, which is not closed.
    if (_descriptor >= 0) ::close(_descriptor);
  }
  int get() const noexcept { return _descriptor; }

 private:
  int _descriptor;
};

bool _VLTReadHead(int descriptor, std::size_t count, std::vector<std::uint8_t>& head) {
  head.resize(count);
  std::size_t got = 0;
  while (got < count) {
    // pread at the count already read keeps the file offset untouched and resumes a partial read
    // where it stopped.
    const ssize_t read = ::pread(descriptor, head.data() + got, count - got, static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return false;
    // End of file stops early, so a shorter file gives fewer bytes and still succeeds.
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  head.resize(got);
  return true;
}

}  // namespace

VLTResult VLTProbeCodecFile(const char* path, const char* password, std::size_t count,
                            std::vector<std::uint8_t>& head) noexcept {
  if (const VLTResult refused = VLTCodecCheckArguments(path, password)) return refused;
  // Non-blocking, so a FIFO is refused below instead of waiting for a writer.
  const _VLTDescriptor file(::open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return kVLTResultGenericError;
  struct stat status {};
  // Only regular files pass; a directory or device is refused here.
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return kVLTResultGenericError;
  try {
    // The resize can throw, and the function is noexcept, so the catch maps that to the generic
    // error. With count 0, nothing is read.
    return _VLTReadHead(file.get(), count, head) ? kVLTResultOK : kVLTResultGenericError;
  } catch (...) {
    return kVLTResultGenericError;
  }
}
