#include "VLTFileServices.h"

#include "VLTFileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

std::error_code _VLTLastError() noexcept { return {errno, std::generic_category()}; }

// A file made under a fresh name beside its target; removed again unless kept. The name
// carries the start of the target's name only, so that a target with the longest name the
// file system takes still gets one.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::string pattern = (folder / ("." + target.filename().string().substr(0, 64) + ".vlt-XXXXXX")).string();
    _descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (_descriptor >= 0) _path = pattern;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (_descriptor >= 0) ::close(_descriptor);
    if (!_path.empty()) ::unlink(_path.c_str());
  }
  int descriptor() const noexcept { return _descriptor; }
  const std::filesystem::path& path() const noexcept { return _path; }
  std::error_code close() noexcept {
    const int descriptor = _descriptor;
    _descriptor = -1;
    return ::close(descriptor) == 0 ? std::error_code{} : _VLTLastError();
  }
  void keep() noexcept { _path.clear(); }

 private:
  int _descriptor = -1;
  std::filesystem::path _path;
};

std::error_code _VLTCopyContentsByReading(int in, int out) noexcept {
  std::vector<char> buffer;
  try {
    buffer.resize(1 << 20);
  } catch (...) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return _VLTLastError();
    if (got == 0) return {};
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return _VLTLastError();
      done += put;
    }
  }
}

std::error_code _VLTCopyContents(int in, int out) noexcept {
  bool copiedAny = false;
  for (;;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (copied > 0) {
      copiedAny = true;
      continue;
    }
    if (copied == 0) return {};
    if (errno == EINTR) continue;
    // File systems or kernels that cannot copy in the kernel: copy through memory.
    if (!copiedAny && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                       errno == EOPNOTSUPP)) {
      return _VLTCopyContentsByReading(in, out);
    }
    return _VLTLastError();
  }
}

bool _VLTIsUserAttribute(std::string_view name) noexcept { return name.starts_with("user."); }

// Copies the extended attributes (all but `except`): the "user." ones must arrive, unless the
// target's file system keeps none; the others (access lists, security labels) wherever the
// file system and our rights allow.
std::error_code _VLTCopyAttributes(int in, int out, std::string_view except) noexcept {
  try {
    const ssize_t listSize = ::flistxattr(in, nullptr, 0);
    if (listSize < 0) return errno == ENOTSUP ? std::error_code{} : _VLTLastError();
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t listed = ::flistxattr(in, names.data(), names.size());
    if (listed < 0) return _VLTLastError();
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
      const std::string name(names.data() + at);
      at += name.size() + 1;
      if (name == except) continue;
      const ssize_t valueSize = ::fgetxattr(in, name.c_str(), nullptr, 0);
      if (valueSize < 0) return _VLTLastError();
      std::vector<char> value(static_cast<std::size_t>(valueSize));
      const ssize_t got = ::fgetxattr(in, name.c_str(), value.data(), value.size());
      if (got < 0) return _VLTLastError();
      if (::fsetxattr(out, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) == 0) continue;
      if (errno == ENOTSUP || !_VLTIsUserAttribute(name)) continue;
      return _VLTLastError();
    }
    return {};
  } catch (...) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

// Owner and group as far as we may set them: another user's file keeps at least its group
// when we belong to it. False when either could not be kept.
bool _VLTCopyOwner(int out, const struct stat& status) noexcept {
  struct stat current {};
  if (::fstat(out, &current) != 0) return false;
  if (current.st_uid == status.st_uid && current.st_gid == status.st_gid) return true;
  if (::fchown(out, status.st_uid, status.st_gid) == 0) return true;
  if (current.st_gid != status.st_gid) (void)::fchown(out, static_cast<uid_t>(-1), status.st_gid);
  return false;
}

// Mode after owner (changing the owner clears the set-id bits) and after the access list
// (which sets the group bits), times last (every change before touches them).
VLTKeptAttributes _VLTCopyMetadata(int in, int out, const struct stat& status, std::string_view except) noexcept {
  VLTKeptAttributes kept;
  kept.ownerKept = _VLTCopyOwner(out, status);
  if ((kept.error = _VLTCopyAttributes(in, out, except))) return kept;
  if (::fchmod(out, status.st_mode & 07777) != 0) kept.error = _VLTLastError();
  const timespec times[2] = {status.st_atim, status.st_mtim};
  if (!kept.error && ::futimens(out, times) != 0) kept.error = _VLTLastError();
  return kept;
}

}  // namespace

namespace {

// Copies the regular file `source` under a temporary name beside `destination`, lets `finish`
// give the copy what it needs besides the contents, and renames it over `destination`; on
// failure `destination` is as it was.
template <typename Finish>
std::error_code _VLTCopyThroughTemporary(const std::filesystem::path& source, const std::filesystem::path& destination,
                                         Finish finish) noexcept {
  try {
    // Non-blocking, so a FIFO is refused below instead of waiting for a writer; reads of a
    // regular file are not affected.
    VLTFileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.valid()) return _VLTLastError();
    struct stat status {};
    if (::fstat(in.get(), &status) != 0) return _VLTLastError();
    if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(status.st_mode)) return std::make_error_code(std::errc::invalid_argument);

    TemporaryFile copy(destination);
    if (copy.descriptor() < 0) return _VLTLastError();
    if (auto error = _VLTCopyContents(in.get(), copy.descriptor())) return error;
    if (auto error = finish(in.get(), copy.descriptor(), status)) return error;
    if (auto error = copy.close()) return error;
    if (::rename(copy.path().c_str(), destination.c_str()) != 0) return _VLTLastError();
    copy.keep();
    return {};
  } catch (...) {  // building paths may allocate
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

}  // namespace

std::error_code VLTCopyFile(const std::filesystem::path& source,
                            const std::filesystem::path& destination) noexcept {
  return _VLTCopyThroughTemporary(source, destination, [](int in, int out, const struct stat& status) {
    return _VLTCopyMetadata(in, out, status, {}).error;
  });
}

std::error_code VLTCopyFilePrivately(const std::filesystem::path& source,
                                     const std::filesystem::path& destination) noexcept {
  return _VLTCopyThroughTemporary(source, destination, [](int, int out, const struct stat&) -> std::error_code {
    // mkostemp made it 0600 already; set again against any umask.
    if (::fchmod(out, S_IRUSR | S_IWUSR) != 0) return _VLTLastError();
    if (::fsync(out) != 0) return _VLTLastError();
    return {};
  });
}

std::error_code VLTDeleteFile(const std::filesystem::path& path) noexcept {
  return ::unlink(path.c_str()) == 0 ? std::error_code{} : _VLTLastError();
}

std::error_code VLTExchangeFiles(const std::filesystem::path& first,
                                 const std::filesystem::path& second) noexcept {
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0) {
    return _VLTLastError();
  }
  return {};
}

std::optional<std::vector<std::uint8_t>> VLTReadFileContents(const std::filesystem::path& path) noexcept {
  try {
    VLTFileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!in.valid() || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(in.get(), bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;  // an error, or the file shrank under us
      done += static_cast<std::size_t>(got);
    }
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

std::error_code VLTReplaceFileContents(const std::filesystem::path& target,
                                       std::span<const std::uint8_t> bytes,
                                       const std::filesystem::path& scratch) noexcept {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) return _VLTLastError();
  if (!S_ISREG(status.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  ::unlink(scratch.c_str());
  if (auto error = VLTWriteNewFile(scratch, bytes)) return error;
  std::error_code error;
  if (::chmod(scratch.c_str(), status.st_mode & 07777) != 0) error = _VLTLastError();
  if (!error && ::rename(scratch.c_str(), target.c_str()) != 0) error = _VLTLastError();
  if (error) ::unlink(scratch.c_str());
  return error;
}

std::error_code VLTWriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) noexcept {
  VLTFileDescriptor out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return _VLTLastError();
  std::error_code error;
  for (std::size_t done = 0; done < bytes.size() && !error;) {
    const ssize_t put = ::write(out.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) error = _VLTLastError();
    else done += static_cast<std::size_t>(put);
  }
  if (!error && ::fsync(out.get()) != 0) error = _VLTLastError();
  if (!error) error = out.close();
  if (error) ::unlink(path.c_str());
  return error;
}

std::error_code VLTSyncFile(const std::filesystem::path& path) noexcept {
  VLTFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return _VLTLastError();
  if (::fsync(file.get()) != 0) return _VLTLastError();
  return file.close();
}

VLTKeptAttributes VLTCopyFileAttributes(const std::filesystem::path& original, const std::filesystem::path& copy,
                                        std::string_view except, std::optional<timespec> accessedBefore) noexcept {
  VLTFileDescriptor in(::open(original.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in.valid()) return {_VLTLastError(), false};
  VLTFileDescriptor out(::open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (!out.valid()) return {_VLTLastError(), false};
  struct stat status {};
  if (::fstat(in.get(), &status) != 0) return {_VLTLastError(), false};
  if (accessedBefore) status.st_atim = *accessedBefore;
  return _VLTCopyMetadata(in.get(), out.get(), status, except);
}
