#include "VLTPhotoTransaction.h"

#include "VLTBackupCopies.h"
#include "VLTCoreAccessPoint.h"
#include "VLTCoreCodecDispatch.h"
#include "VLTCoreProcessingUnit.h"
#include "VLTFileLock.h"
#include "VLTFileServices.h"
#include "VLTFinderInfo.h"
#include "VLTLog.h"
#include "VLTMemoryFile.h"
#include "VLTUniformType.h"
#include "VLTWorkingFolder.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

struct VLTPhotoTransaction::Prepared {
  fs::path file;
  std::unique_ptr<VLTFileLock> lock;  // its status is the file as it was when prepared
  std::unique_ptr<VLTWorkingFolder> folder;
  fs::path temporary;  // the working copy, inside `folder`
  std::optional<timespec> accessedBefore;
  std::optional<std::vector<std::uint8_t>> previous;  // a replacement's file as it was, to put back
};

namespace {

using Problem = VLTTransactionProblem;

constexpr std::string_view kLibrarySegment = "/iPhoto Library/";
constexpr std::uintmax_t kSpareBytes = 1 << 20;

// A library's photos share one place for working folders, at the top of the library, so that
// a run leaves nothing among the library's own folders.
std::optional<fs::path> _libraryTopOf(const fs::path& file) {
  const std::string text = file.string();
  const auto segment = text.find(kLibrarySegment);
  if (segment == std::string::npos) return std::nullopt;
  return fs::path(text.substr(0, segment + kLibrarySegment.size() - 1));
}

fs::path _workingPlaceFor(const fs::path& file) {
  return VLTWorkingFolderPlaceFor(file, _libraryTopOf(file).value_or(fs::path{}));
}

fs::path _folderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

QString _q(const fs::path& path) {
  std::error_code error;
  return QFile::decodeName(fs::absolute(path, error).c_str());
}

VLTTransactionOutcome _failed(Problem problem, std::error_code error = {}) {
  return {problem, kVLTResultGenericError, error};
}

Problem _problemOfSystemError(const std::error_code& error) {
  if (error == std::errc::no_space_on_device || error.value() == EDQUOT) return Problem::noSpace;
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
      error == std::errc::read_only_file_system)
    return Problem::writeProtected;
  return Problem::cannotReplace;
}

// A file nobody may write (or that we may not replace) is one its owner wants left alone, even
// when we could replace it, as root can.
bool _isWriteProtected(const fs::path& file, const struct stat& status) {
  return (status.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0 ||
         ::access(_folderOf(file).c_str(), W_OK) != 0;
}

bool _lacksSpaceFor(const fs::path& folder, std::uintmax_t bytes) {
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) return false;
  return static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize < bytes + kSpareBytes;
}

std::error_code _replace(const fs::path& replacement, const fs::path& file) {
  if (::rename(replacement.c_str(), file.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

void _removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// A sealed file restored in memory by its type's codec. `hasCodec` is false for types the
// processing unit restores through images, and where memory files are not available.
struct RestoredInMemory {
  bool hasCodec = false;
  std::optional<VLTMemoryFile> file;  // nothing when the password or the file does not open
};

RestoredInMemory _restoreInMemory(const fs::path& sealed, const char* passwordUTF8) {
  const auto route = VLTCodecRouteForType(VLTTypeIdentifierOfFile(sealed), kVLTOperationDecrypt);
  if (!route) return {};
  auto copy = VLTMemoryFile::createCopyOf(sealed);
  if (!copy) return {};
  if (route->codec(copy->path().c_str(), passwordUTF8) != kVLTResultOK) return {true, std::nullopt};
  return {true, std::move(copy)};
}

}  // namespace

std::optional<timespec> VLTAccessTimeOf(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  return status.st_atim;
}

bool VLTFileOpensWithPassword(const fs::path& file, const VLTSecret& password) {
  const auto restored = _restoreInMemory(file, password.c_str());
  if (restored.hasCodec) return restored.file.has_value();
  VLTPhotoTransaction opening(kVLTOperationDecrypt, password);
  return opening.prepare(file).ok();
}

void VLTPhotoTransaction::removeLeftoversFor(std::span<const fs::path> files) noexcept {
  VLTRemoveLeftoverWorkingFoldersFor(files);
  try {
    for (const auto& file : files)
      if (const auto top = _libraryTopOf(file)) VLTRemoveLeftoverWorkingFolders(*top);
  } catch (...) {
  }
}

VLTPhotoTransaction::VLTPhotoTransaction(VLTOperation operation, const VLTSecret& password)
    : _operation(operation), _password(password) {}

VLTPhotoTransaction::~VLTPhotoTransaction() {
  _prepared.clear();  // each working folder goes with what is left in it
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

// The sealed copy is restored in memory where its type has a codec: the restored file is
// clear, so it must never reach a disk, and a crash must not leave it anywhere.
bool VLTPhotoTransaction::_verify(const Prepared& prepared) const {
  if (_beforeVerifying) _beforeVerifying(prepared.temporary);
  const auto restored = _restoreInMemory(prepared.temporary, _password.c_str());
  if (restored.hasCodec)
    return restored.file && VLTCompareFiles(_q(prepared.file), _q(restored.file->path())).identical;
  const fs::path check = prepared.folder->copyNameFor(prepared.file, "check");
  const bool identical = _runUnit(prepared.temporary, check, kVLTOperationDecrypt) == kVLTResultOK &&
                         VLTCompareFiles(_q(prepared.file), _q(check)).identical;
  _removeQuietly(check);
  return identical;
}

VLTTransactionOutcome VLTCheckReplaceable(const fs::path& file, const struct stat& status, VLTOperation operation) {
  // Replacing one name of the file would leave its other names showing the clear picture.
  if (operation == kVLTOperationEncrypt && status.st_nlink > 1) return _failed(Problem::otherLinks);
  if (_isWriteProtected(file, status)) return _failed(Problem::writeProtected);
  return {};
}

// Copies and codecs only say that a write failed; a disk without room for the copy is the
// usual reason, and the one a user can act on.
VLTTransactionOutcome VLTPhotoTransaction::_failureOfUnit(const Prepared& prepared, VLTResult result) const {
  const bool writeFailed = result == kVLTResultDestinationFailed || result == kVLTResultGenericError;
  const auto size = static_cast<std::uintmax_t>(prepared.lock->status().st_size);
  if (writeFailed && _lacksSpaceFor(prepared.folder->path(), size))
    return _failed(Problem::noSpace, std::make_error_code(std::errc::no_space_on_device));
  return {Problem::unit, result, {}};
}

// The lock is held until the transaction ends: the file's place is taken while it is still
// locked.
VLTTransactionOutcome VLTPhotoTransaction::_lockAndMakeRoom(Prepared& prepared) const {
  std::error_code error;
  prepared.lock = VLTFileLock::acquire(prepared.file, error);
  if (!prepared.lock)
    return error == std::errc::operation_would_block ? _failed(Problem::inUse, error) : _failed(Problem::unit, error);
  if (auto refused = VLTCheckReplaceable(prepared.file, prepared.lock->status(), _operation); !refused.ok())
    return refused;
  prepared.folder = VLTWorkingFolder::createIn(_workingPlaceFor(prepared.file), error);
  if (!prepared.folder) return _failed(_problemOfSystemError(error), error);
  prepared.temporary = prepared.folder->copyNameFor(prepared.file, "copy");
  return {};
}

VLTTransactionOutcome VLTPhotoTransaction::prepare(const fs::path& file, std::optional<timespec> accessedBefore) {
  auto prepared = std::make_unique<Prepared>();
  prepared->file = file;
  prepared->accessedBefore = accessedBefore;
  if (auto refused = _lockAndMakeRoom(*prepared); !refused.ok()) return refused;
  const VLTResult result = _runUnit(file, prepared->temporary, _operation);
  if (result != kVLTResultOK) return _failureOfUnit(*prepared, result);
  // The unit has flushed the copy to disk before reporting success, so it may take the file's
  // place once verified.
  if (_operation == kVLTOperationEncrypt && !_verify(*prepared)) return _failed(Problem::verification);
  _prepared.push_back(std::move(prepared));
  return {};
}

VLTTransactionOutcome VLTPhotoTransaction::prepareReplacement(const fs::path& file, std::span<const std::uint8_t> bytes) {
  auto prepared = std::make_unique<Prepared>();
  prepared->file = file;
  if (auto refused = _lockAndMakeRoom(*prepared); !refused.ok()) return refused;
  // Kept in memory, never on a disk: what a failed commit puts back.
  if (_operation == kVLTOperationEncrypt && !(prepared->previous = VLTReadFileContents(file)))
    return _failed(Problem::unit);
  if (const auto error = VLTWriteNewFile(prepared->temporary, bytes))
    return _failed(_problemOfSystemError(error), error);
  _prepared.push_back(std::move(prepared));
  return {};
}

VLTTransactionOutcome VLTPhotoTransaction::_unchangedSincePrepared() const {
  for (const auto& prepared : _prepared)
    if (!prepared->lock->unchangedAt(prepared->file))
      return _failed(Problem::changed, std::make_error_code(std::errc::device_or_resource_busy));
  return {};
}

// Before any file is replaced, so that a failure here changes nothing. The copies keep the
// Finder information the unit gave them (without the original's custom icon).
VLTTransactionOutcome VLTPhotoTransaction::_giveCopiesTheFilesAttributes() {
  for (const auto& prepared : _prepared) {
    const auto kept = VLTCopyFileAttributes(prepared->file, prepared->temporary, kVLTFinderInfoAttribute,
                                            prepared->accessedBefore.value_or(prepared->lock->status().st_atim));
    if (kept.error) return _failed(_problemOfSystemError(kept.error), kept.error);
    if (!kept.ownerKept) _ownersKept = false;
  }
  return {};
}

// A sealed copy replaces its file by a rename, so the clear bytes never stay under another
// name, not even for a moment: a crash can leave no clear copy behind. A file replaced before
// a later one failed is put back by unsealing it, which was proven to give it back exactly.
VLTTransactionOutcome VLTPhotoTransaction::_commitSealed() {
  for (std::size_t done = 0; done < _prepared.size(); ++done) {
    const auto error = _replace(_prepared[done]->temporary, _prepared[done]->file);
    if (!error) continue;
    for (std::size_t back = done; back-- > 0;) _putBack(*_prepared[back]);
    return _failed(_problemOfSystemError(error), error);
  }
  return {};
}

void VLTPhotoTransaction::_putBack(const Prepared& prepared) const {
  if (!prepared.previous) return _putBackByUnsealing(prepared);
  const fs::path restored = prepared.folder->copyNameFor(prepared.file, "restore");
  const bool putBack = !VLTWriteNewFile(restored, *prepared.previous) &&
                       !VLTCopyFileAttributes(prepared.file, restored).error && !_replace(restored, prepared.file);
  if (!putBack) {
    VLTLog(0, "[VLT] cannot put back the file %s", prepared.file.c_str());
    _removeQuietly(restored);
  }
}

void VLTPhotoTransaction::_putBackByUnsealing(const Prepared& prepared) const {
  const fs::path restored = prepared.folder->copyNameFor(prepared.file, "restore");
  const bool putBack = _runUnit(prepared.file, restored, kVLTOperationDecrypt) == kVLTResultOK &&
                       !VLTCopyFileAttributes(prepared.file, restored, kVLTFinderInfoAttribute).error &&
                       !_replace(restored, prepared.file);
  if (!putBack) {
    // Still sealed, and still opened by the password.
    VLTLog(0, "[VLT] cannot put back the clear file %s", prepared.file.c_str());
    _removeQuietly(restored);
  }
}

// A restored copy is exchanged with its file: the previous (sealed) bytes stay in the copy
// until every file has its new content, so a failure can exchange them back.
VLTTransactionOutcome VLTPhotoTransaction::_commitRestored() {
  for (std::size_t done = 0; done < _prepared.size(); ++done) {
    const auto error = VLTExchangeFiles(_prepared[done]->file, _prepared[done]->temporary);
    if (!error) continue;
    for (std::size_t back = done; back-- > 0;) (void)VLTExchangeFiles(_prepared[back]->file, _prepared[back]->temporary);
    return _failed(_problemOfSystemError(error), error);
  }
  return {};
}

VLTTransactionOutcome VLTPhotoTransaction::commit() {
  if (auto changed = _unchangedSincePrepared(); !changed.ok()) return changed;
  if (auto kept = _giveCopiesTheFilesAttributes(); !kept.ok()) return kept;
  const auto committed = _operation == kVLTOperationEncrypt ? _commitSealed() : _commitRestored();
  if (!committed.ok()) return committed;
  for (const auto& prepared : _prepared) (void)VLTSyncFile(_folderOf(prepared->file));
  return {};
}
