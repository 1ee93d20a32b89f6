/*
 * Keeps at most one flock per file identity (device and inode) in this process. acquire looks the
 * identity up in gHeld under gGuard and shares a live entry. Otherwise _lock opens the file, locks
 * it without waiting and checks that the path still names the same file. Held owns the descriptor,
 * so the lock ends when the last VLTFileLock sharing it is destroyed, and that destructor then
 * erases the expired entry.
 */
#include "VLTFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

struct VLTFileLock::Held {
  int descriptor = -1;
  struct stat status {};
  ~Held() {
    if (descriptor >= 0) ::close(descriptor);  // closing releases the lock
  }
};

namespace {

using Key = std::pair<dev_t, ino_t>;

std::mutex gGuard;
// Weak pointers, so the map itself never keeps a lock alive.
std::map<Key, std::weak_ptr<VLTFileLock::Held>> gHeld;

std::error_code _lastError() { return {errno, std::generic_category()}; }

// Opens and locks; the file must still be the one at the path once locked, or a run that
// replaced it in between would go unnoticed.
std::shared_ptr<VLTFileLock::Held> _lock(const std::filesystem::path& path, std::error_code& error) {
  auto held = std::make_shared<VLTFileLock::Held>();
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  held->descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (held->descriptor < 0) {
    error = _lastError();
    return nullptr;
  }
  // LOCK_NB: a lock held by another process fails at once with EWOULDBLOCK instead of waiting.
  if (::flock(held->descriptor, LOCK_EX | LOCK_NB) != 0) {
    error = _lastError();
    return nullptr;
  }
  struct stat now {};
  if (::fstat(held->descriptor, &held->status) != 0 || ::stat(path.c_str(), &now) != 0) {
    error = _lastError();
    return nullptr;
  }
  // A file replaced between the open and the lock is reported as busy.
  if (now.st_dev != held->status.st_dev || now.st_ino != held->status.st_ino) {
    error = std::make_error_code(std::errc::operation_would_block);
    return nullptr;
  }
  return held;
}

}  // namespace

std::unique_ptr<VLTFileLock> VLTFileLock::acquire(const std::filesystem::path& path, std::error_code& error) noexcept {
  try {
    std::lock_guard guard(gGuard);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      error = _lastError();
      return nullptr;
    }
    const Key key{status.st_dev, status.st_ino};
    if (auto shared = gHeld[key].lock()) {
      error.clear();
      return std::unique_ptr<VLTFileLock>(new VLTFileLock(std::move(shared)));
    }
    auto held = _lock(path, error);
    if (!held) return nullptr;
    // Stored under the identity fstat gave for the locked descriptor.
    gHeld[{held->status.st_dev, held->status.st_ino}] = held;
    error.clear();
    return std::unique_ptr<VLTFileLock>(new VLTFileLock(std::move(held)));
  } catch (...) {
    // Any exception, such as a failed map allocation, is reported as not_enough_memory.
    error = std::make_error_code(std::errc::not_enough_memory);
    return nullptr;
  }
}

VLTFileLock::~VLTFileLock() {
  std::lock_guard guard(gGuard);
  const Key key{_held->status.st_dev, _held->status.st_ino};
  // Reset before the check, so the entry has expired only if this object was the last holder.
  _held.reset();
  if (const auto it = gHeld.find(key); it != gHeld.end() && it->second.expired()) gHeld.erase(it);
}

const struct stat& VLTFileLock::status() const noexcept { return _held->status; }

bool VLTFileLock::unchangedAt(const std::filesystem::path& path) const noexcept {
  const struct stat& before = _held->status;
  struct stat now {};
  return ::stat(path.c_str(), &now) == 0 && before.st_dev == now.st_dev && before.st_ino == now.st_ino &&
         before.st_size == now.st_size && before.st_mtim.tv_sec == now.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == now.st_mtim.tv_nsec;
}
