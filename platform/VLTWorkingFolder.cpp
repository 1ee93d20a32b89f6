#include "VLTWorkingFolder.h"

#include "VLTFileDescriptor.h"
#include "VLTFolderPaths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNamePrefix = ".vaultshot-";
constexpr const char* kMarkerName = ".vaultshot-working-folder";
constexpr std::string_view kMarkerText = "Vaultshot working folder\n";
constexpr std::size_t kLongestKeptExtension = 16;

bool _isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool _isAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process that made a working folder, from its exact name ".vaultshot-<pid>-XXXXXX".
std::optional<pid_t> _ownerOfName(std::string_view name) {
  if (!name.starts_with(kNamePrefix)) return std::nullopt;
  name.remove_prefix(kNamePrefix.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos || dash > 10) return std::nullopt;
  const std::string_view pid = name.substr(0, dash);
  const std::string_view random = name.substr(dash + 1);
  if (!_isDigits(pid) || random.size() != 6) return std::nullopt;
  for (const char c : random)
    if (!_isAlphanumeric(c)) return std::nullopt;
  const long value = std::stol(std::string(pid));
  if (value <= 0 || value > 0x7fffffff) return std::nullopt;
  return static_cast<pid_t>(value);
}

bool _processHasEnded(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// A folder of ours: a real folder owned by this user that no one else may enter.
bool _isPrivateFolderOfOurs(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

bool _hasOurMarker(int folder) {
  VLTFileDescriptor marker(::openat(folder, kMarkerName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (!marker.valid() || ::fstat(marker.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_uid != ::geteuid())
    return false;
  char text[64] = {};
  const ssize_t got = ::read(marker.get(), text, sizeof text);
  return got == static_cast<ssize_t>(kMarkerText.size()) && std::string_view(text, kMarkerText.size()) == kMarkerText;
}

bool _writeMarker(int folder) {
  VLTFileDescriptor marker(::openat(folder, kMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  return marker.valid() && ::write(marker.get(), kMarkerText.data(), kMarkerText.size()) ==
                               static_cast<ssize_t>(kMarkerText.size());
}

void _removeIfLeftover(int place, const char* name);

// The names of the entries in the open folder `folder` (not "." and ".."). The listing reads a
// duplicate of the descriptor, which the listing owns and closes.
std::set<std::string> _namesIn(int folder) {
  std::set<std::string> names;
  const int duplicate = ::dup(folder);
  if (duplicate < 0) return names;
  DIR* directory = ::fdopendir(duplicate);
  if (!directory) {
    ::close(duplicate);
    return names;
  }
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace(name);
  }
  ::closedir(directory);
  return names;
}

// Unlinks the files directly inside `folder` that this user owns, the marker last; a folder
// inside goes only when it is itself a leftover (a copy worked on in its own working folder).
// Unlinking a link never touches what it names.
void _removeFilesInside(int folder) {
  for (const auto& name : _namesIn(folder)) {
    if (name == kMarkerName) continue;
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(status.st_mode)) _removeIfLeftover(folder, name.c_str());
    else if (status.st_uid == ::geteuid()) ::unlinkat(folder, name.c_str(), 0);
  }
  ::unlinkat(folder, kMarkerName, 0);
}

// Removes one leftover in `place`, if every proof holds; a folder without its marker is only
// removed when empty (a run killed before it wrote the marker).
void _removeIfLeftover(int place, const char* name) {
  const auto owner = _ownerOfName(name);
  if (!owner || !_processHasEnded(*owner)) return;
  struct stat seen {};
  if (::fstatat(place, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !_isPrivateFolderOfOurs(seen)) return;
  VLTFileDescriptor folder(::openat(place, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened {};
  if (!folder.valid() || ::fstat(folder.get(), &opened) != 0 || opened.st_ino != seen.st_ino ||
      opened.st_dev != seen.st_dev)
    return;
  if (_hasOurMarker(folder.get())) _removeFilesInside(folder.get());
  ::unlinkat(place, name, AT_REMOVEDIR);  // fails, harmlessly, on anything left inside
}

bool _sameFileSystem(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

fs::path _folderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

}  // namespace

std::unique_ptr<VLTWorkingFolder> VLTWorkingFolder::createIn(const fs::path& given, std::error_code& error) noexcept {
  try {
    // The place itself may be reached through links (a library on another disk); the working
    // folder inside it is always made new, so nothing that is there is ever taken over.
    const fs::path place = fs::canonical(given, error);
    if (error) return nullptr;
    if (!fs::is_directory(place, error)) {
      if (!error) error = std::make_error_code(std::errc::not_a_directory);
      return nullptr;
    }
    VLTRemoveLeftoverWorkingFolders(place);
    // mkdtemp makes a new folder (mode 0700) or fails: it never takes over what is there.
    std::string pattern = (place / (std::string(kNamePrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
      error = {errno, std::generic_category()};
      return nullptr;
    }
    std::unique_ptr<VLTWorkingFolder> made(new VLTWorkingFolder(pattern));
    VLTFileDescriptor folder(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid() || !_writeMarker(folder.get())) {
      error = {errno ? errno : EIO, std::generic_category()};
      return nullptr;  // the destructor removes what was made
    }
    error.clear();
    return made;
  } catch (...) {
    error = std::make_error_code(std::errc::not_enough_memory);
    return nullptr;
  }
}

VLTWorkingFolder::~VLTWorkingFolder() {
  VLTFileDescriptor folder(::open(_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.valid()) _removeFilesInside(folder.get());
  ::rmdir(_path.c_str());
}

fs::path VLTWorkingFolder::copyNameFor(const fs::path& file, const char* stem) const {
  std::string name = stem;
  const std::string extension = file.extension().string();
  if (extension.size() <= kLongestKeptExtension) name += extension;
  return _path / name;
}

fs::path VLTWorkingFolderPlaceFor(const fs::path& target, const fs::path& fallback) {
  const fs::path folder = _folderOf(target);
  const fs::path temporary = VLTTemporaryFolderPath();
  if (!temporary.empty() && _sameFileSystem(temporary, folder)) return temporary;
  return fallback.empty() ? folder : fallback;
}

void VLTRemoveLeftoverWorkingFolders(const fs::path& place) noexcept {
  try {
    VLTFileDescriptor folder(::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return;
    for (const auto& name : _namesIn(folder.get()))
      if (std::string_view(name).starts_with(kNamePrefix)) _removeIfLeftover(folder.get(), name.c_str());
  } catch (...) {
    // Leftovers that cannot be removed now are removed by a later run.
  }
}

void VLTRemoveLeftoverWorkingFoldersFor(std::span<const fs::path> targets) noexcept {
  try {
    std::set<fs::path> places;
    if (const fs::path temporary = VLTTemporaryFolderPath(); !temporary.empty()) places.insert(temporary);
    for (const auto& target : targets) places.insert(_folderOf(target));
    for (const auto& place : places) VLTRemoveLeftoverWorkingFolders(place);
  } catch (...) {
  }
}
