#include "VLTPhotoTransaction.h"

#include "VLTBackupCopies.h"
#include "VLTCoreAccessPoint.h"
#include "VLTCoreProcessingUnit.h"
#include "VLTFileServices.h"
#include "VLTFolderPaths.h"
#include "VLTLog.h"

#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibrarySegment = "/iPhoto Library/";
constexpr const char* kPrivateFolderName = ".Vaultshot Temporary";
constexpr const char* kPrivateFolderPrefix = "vaultshot-";

bool _sameFileSystem(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

void _removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The process that made a private folder, from its name "vaultshot-<pid>-XXXXXX"; nothing for
// other names.
std::optional<pid_t> _ownerOfPrivateFolder(const std::string& name) {
  if (!name.starts_with(kPrivateFolderPrefix)) return std::nullopt;
  const std::string rest = name.substr(std::char_traits<char>::length(kPrivateFolderPrefix));
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) return std::nullopt;
  try {
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
  } catch (...) {
    return std::nullopt;
  }
}

// Private folders whose process is gone were left by a run that was killed: they hold copies
// that never took their file's place (clear ones, when it was restoring) or the previous bytes
// of a file that did. Neither is wanted any more.
void _removeFoldersOfEndedRuns(const fs::path& base) {
  static std::mutex guard;
  static std::set<fs::path> swept;
  std::lock_guard lock(guard);
  if (!swept.insert(base).second) return;
  std::error_code error;
  for (auto it = fs::directory_iterator(base, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const auto owner = _ownerOfPrivateFolder(it->path().filename().string());
    if (!owner || *owner == ::getpid() || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) fs::remove_all(it->path(), ignored);
  }
}

// A fresh folder only this user can enter, inside `base`, named after this process.
fs::path _makePrivateFolder(const fs::path& base) {
  _removeFoldersOfEndedRuns(base);
  std::string pattern = (base / (kPrivateFolderPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

std::optional<struct stat> _identity(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  return status;
}

bool _sameIdentity(const std::optional<struct stat>& before, const std::optional<struct stat>& now) {
  return before && now && before->st_dev == now->st_dev && before->st_ino == now->st_ino &&
         before->st_size == now->st_size && before->st_mtim.tv_sec == now->st_mtim.tv_sec &&
         before->st_mtim.tv_nsec == now->st_mtim.tv_nsec;
}

std::error_code _replace(const fs::path& replacement, const fs::path& file) {
  if (::rename(replacement.c_str(), file.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace

fs::path VLTTemporaryFolderForFile(const fs::path& file) {
  const fs::path folder = file.parent_path();
  const fs::path temporary = VLTTemporaryFolderPath();
  if (!temporary.empty() && _sameFileSystem(temporary, folder)) return temporary;
  const std::string text = file.string();
  const auto segment = text.find(kLibrarySegment);
  const fs::path top = segment == std::string::npos ? folder : fs::path(text.substr(0, segment + std::string(kLibrarySegment).size() - 1));
  const fs::path own = top / kPrivateFolderName;
  std::error_code error;
  fs::create_directory(own, error);
  fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace, error);
  return own;
}

VLTPhotoTransaction::VLTPhotoTransaction(VLTOperation operation, const VLTSecret& password)
    : _operation(operation), _password(password) {}

VLTPhotoTransaction::~VLTPhotoTransaction() {
  for (const auto& prepared : _prepared) {
    _removeQuietly(prepared.temporary);
    _removeQuietly(prepared.folder / "verify");
    _removeQuietly(prepared.folder / "restore");
    _removeQuietly(prepared.folder);
  }
}

VLTResult VLTPhotoTransaction::_runUnit(const fs::path& source, const fs::path& destination,
                                        VLTOperation operation) const {
  VLTAccessPointOwner input(VLTAccessPointCreateAtURL(source, kVLTAccessPointSource, nullptr, false));
  const auto properties = VLTAccessPointCopyProperties(input.get());
  VLTAccessPointOwner output(VLTAccessPointCreateAtURL(destination, kVLTAccessPointDestination,
                                                       properties ? &*properties : nullptr, false));
  VLTProcessingUnitOwner unit(VLTProcessingUnitCreateWithAccessPointsAndType(
      input.get(), output.get(), operation, _password.c_str()));
  if (!unit) return kVLTResultGenericError;
  const VLTResult result = VLTProcessingUnitDoOperation(unit.get());
  // A unit that reports success must have written its copy.
  if (result == kVLTResultOK && !fs::is_regular_file(destination)) return kVLTResultGenericError;
  return result;
}

// The sealed copy is restored into a private folder in memory when there is one: the restored
// file is clear, needs no flush to disk, and a crash never leaves it on a disk.
bool VLTPhotoTransaction::_verify(const Prepared& prepared) const {
  if (_beforeVerifying) _beforeVerifying(prepared.temporary);
  const fs::path memory = VLTMemoryFolderPath();
  fs::path folder = memory.empty() ? fs::path{} : _makePrivateFolder(memory);
  const bool inMemory = !folder.empty();
  if (!inMemory) folder = prepared.folder;
  const fs::path check = folder / "verify";
  const bool restored = _runUnit(prepared.temporary, check, kVLTOperationDecrypt) == kVLTResultOK;
  const bool identical =
      restored && VLTCompareFiles(QString::fromStdString(prepared.file.string()),
                                  QString::fromStdString(check.string())).identical;
  _removeQuietly(check);
  if (inMemory) _removeQuietly(folder);
  return identical;
}

VLTResult VLTPhotoTransaction::prepare(const fs::path& file) {
  const fs::path folder = _makePrivateFolder(VLTTemporaryFolderForFile(file));
  if (folder.empty()) return kVLTResultGenericError;
  // Taken first: a file that changes while it is processed must not be replaced afterwards.
  _prepared.push_back({file, folder, folder / file.filename(), _identity(file)});
  const Prepared& prepared = _prepared.back();
  const VLTResult result = _runUnit(file, prepared.temporary, _operation);
  if (result != kVLTResultOK) return result;
  // The unit has flushed the copy to disk before reporting success, so it may take the file's
  // place once verified.
  if (_operation == kVLTOperationEncrypt && !_verify(prepared)) return kVLTResultGenericError;
  return kVLTResultOK;
}

bool VLTPhotoTransaction::_unchangedSincePrepared() {
  for (const auto& prepared : _prepared) {
    if (!_sameIdentity(prepared.identity, _identity(prepared.file))) {
      _exchangeError = std::make_error_code(std::errc::device_or_resource_busy);
      return false;
    }
  }
  return true;
}

// A sealed copy replaces its file by a rename, so the clear bytes never stay under another
// name, not even for a moment: a crash can leave no clear copy behind. A file replaced before
// a later one failed is put back by unsealing it, which was proven to give it back exactly.
bool VLTPhotoTransaction::_commitSealed() {
  for (std::size_t done = 0; done < _prepared.size(); ++done) {
    _exchangeError = _replace(_prepared[done].temporary, _prepared[done].file);
    if (!_exchangeError) continue;
    for (std::size_t back = done; back-- > 0;) _putBackByUnsealing(_prepared[back]);
    return false;
  }
  return true;
}

void VLTPhotoTransaction::_putBackByUnsealing(const Prepared& prepared) const {
  const fs::path restored = prepared.folder / "restore";
  if (_runUnit(prepared.file, restored, kVLTOperationDecrypt) != kVLTResultOK || _replace(restored, prepared.file)) {
    // Still sealed, and still opened by the password.
    VLTLog(0, "[VLT] cannot put back the clear file %s", prepared.file.c_str());
    _removeQuietly(restored);
  }
}

// A restored copy is exchanged with its file: the previous (sealed) bytes stay in the copy
// until every file has its new content, so a failure can exchange them back.
bool VLTPhotoTransaction::_commitRestored() {
  for (std::size_t done = 0; done < _prepared.size(); ++done) {
    _exchangeError = VLTExchangeFiles(_prepared[done].file, _prepared[done].temporary);
    if (!_exchangeError) continue;
    for (std::size_t back = done; back-- > 0;) VLTExchangeFiles(_prepared[back].file, _prepared[back].temporary);
    return false;
  }
  return true;
}

bool VLTPhotoTransaction::commit() {
  if (!_unchangedSincePrepared()) return false;
  const bool committed = _operation == kVLTOperationEncrypt ? _commitSealed() : _commitRestored();
  if (!committed) return false;
  for (const auto& prepared : _prepared) VLTSyncFile(prepared.file.parent_path());
  return true;
}
