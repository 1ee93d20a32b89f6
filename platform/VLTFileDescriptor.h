// An open file descriptor that is closed when it goes.
#pragma once

#include <cerrno>
#include <system_error>
#include <unistd.h>

class VLTFileDescriptor {
 public:
  explicit VLTFileDescriptor(int descriptor) noexcept : _descriptor(descriptor) {}
  VLTFileDescriptor(const VLTFileDescriptor&) = delete;
  VLTFileDescriptor& operator=(const VLTFileDescriptor&) = delete;
  ~VLTFileDescriptor() {
    if (_descriptor >= 0) ::close(_descriptor);
  }
  int get() const noexcept { return _descriptor; }
  bool valid() const noexcept { return _descriptor >= 0; }
  // Closes now, so a failing close (a delayed write error) is seen.
  std::error_code close() noexcept {
    const int descriptor = _descriptor;
    _descriptor = -1;
    return ::close(descriptor) == 0 ? std::error_code{} : std::error_code{errno, std::generic_category()};
  }

 private:
  int _descriptor = -1;
};
