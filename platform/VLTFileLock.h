// An advisory lock on a file for the time it is being sealed or restored, so that two runs
// (two tools, a tool and the application) never work on one photo at once: the second is
// refused at once instead of both reporting success over each other's result. The lock is
// taken on the file itself (flock), held by this process; within the process a file locked
// twice shares one lock, since one run may look at a file it has already locked.
#pragma once

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>

class VLTFileLock {
 public:
  // Locks the file `path` names; EWOULDBLOCK when another process holds it, another error
  // when it cannot be opened. The lock is on the file found at the path when it is taken:
  // `status()` tells which one.
  static std::unique_ptr<VLTFileLock> acquire(const std::filesystem::path& path, std::error_code& error) noexcept;
  ~VLTFileLock();
  VLTFileLock(const VLTFileLock&) = delete;
  VLTFileLock& operator=(const VLTFileLock&) = delete;

  const struct stat& status() const noexcept;
  // Whether `path` still names the locked file, unchanged in size and modification time.
  bool unchangedAt(const std::filesystem::path& path) const noexcept;

  struct Held;

 private:
  explicit VLTFileLock(std::shared_ptr<Held> held) noexcept : _held(std::move(held)) {}
  std::shared_ptr<Held> _held;
};
