/*
 * Names the user's folders from environment variables, falling back to the home folder or fixed
 * system paths. Each public function catches any exception thrown while building a path and
 * returns the empty path, which means unknown. Nothing is created on disk.
 */
#include "VLTFolderPaths.h"

#include <cstdlib>
#include <system_error>
#include <pwd.h>
#include <unistd.h>

namespace {

// An absolute path from the environment; empty when unset, empty or relative.
std::filesystem::path _VLTAbsoluteFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty value fails the '/' test too, so unset, empty and relative values all give the empty
  // path.
  if (!value || value[0] != '/') return {};
  return value;
}

std::filesystem::path _VLTHomeFolder() {
  // An empty HOME is skipped in favour of the account entry's folder.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// Building a path allocates; a failure gives the empty path, as an unknown folder does.
std::filesystem::path _VLTBaseFolder(const char* variable, const char* defaultUnderHome) noexcept {
  try {
    if (auto folder = _VLTAbsoluteFromEnvironment(variable); !folder.empty()) return folder;
    const auto home = _VLTHomeFolder();
    // With HOME=/home/u and XDG_DATA_HOME unset, VLTApplicationSupportFolderPath gives
    // /home/u/.local/share.
    return home.empty() ? std::filesystem::path{} : home / defaultUnderHome;
  } catch (...) {
    return {};
  }
}

}  // namespace

std::filesystem::path VLTHomeFolderPath() noexcept {
  try {
    return _VLTHomeFolder();
  } catch (...) {
    return {};
  }
}

std::filesystem::path VLTLogsFolderPath() noexcept {
  return _VLTBaseFolder("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path VLTApplicationSupportFolderPath() noexcept {
  return _VLTBaseFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path VLTTemporaryFolderPath() noexcept {
  try {
    if (auto folder = _VLTAbsoluteFromEnvironment("TMPDIR"); !folder.empty()) return folder;
    return "/tmp";
  } catch (...) {
    return {};
  }
}

std::filesystem::path VLTMemoryFolderPath() noexcept {
  try {
    if (auto folder = _VLTAbsoluteFromEnvironment("XDG_RUNTIME_DIR"); !folder.empty()) return folder;
    std::error_code error;
    // The error_code overload makes a failed lookup give false instead of throwing.
    if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
    return {};
  } catch (...) {
    return {};
  }
}
