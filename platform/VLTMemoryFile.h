// A file that lives in memory only and goes with the process, however it ends: for clear bytes
// that must never reach a disk nor outlive a run (the restored check of a sealed copy). Code
// that wants a path gets "/proc/self/fd/<n>", which this process alone may open.
#pragma once

#include <filesystem>
#include <optional>

class VLTMemoryFile {
 public:
  // A copy of the regular file `source`; nothing when memory files are not available or the
  // copy fails.
  static std::optional<VLTMemoryFile> createCopyOf(const std::filesystem::path& source) noexcept;

  VLTMemoryFile(VLTMemoryFile&& other) noexcept;
  VLTMemoryFile& operator=(VLTMemoryFile&&) = delete;
  VLTMemoryFile(const VLTMemoryFile&) = delete;
  ~VLTMemoryFile();

  const std::filesystem::path& path() const noexcept { return _path; }

 private:
  explicit VLTMemoryFile(int descriptor);
  int _descriptor = -1;
  std::filesystem::path _path;
};
