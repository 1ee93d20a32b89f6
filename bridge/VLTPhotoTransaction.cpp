#include "VLTPhotoTransaction.h"

#include "VLTBackupCopies.h"
#include "VLTCoreAccessPoint.h"
#include "VLTCoreProcessingUnit.h"
#include "VLTFileServices.h"
#include "VLTFolderPaths.h"

#include <QString>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibrarySegment = "/iPhoto Library/";
constexpr const char* kPrivateFolderName = ".Vaultshot Temporary";

bool _sameFileSystem(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// A fresh folder only this user can enter, inside `base`.
fs::path _makePrivateFolder(const fs::path& base) {
  std::string pattern = (base / "vaultshot-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

void _removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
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

VLTPhotoTransaction::VLTPhotoTransaction(VLTOperation operation, QByteArray passwordUTF8)
    : _operation(operation), _password(std::move(passwordUTF8)) {}

VLTPhotoTransaction::~VLTPhotoTransaction() {
  for (const auto& prepared : _prepared) {
    _removeQuietly(prepared.temporary);
    _removeQuietly(prepared.folder / "verify");
    _removeQuietly(prepared.folder);
  }
  _password.fill('\0');
}

VLTResult VLTPhotoTransaction::_runUnit(const fs::path& source, const fs::path& destination,
                                        VLTOperation operation) const {
  VLTAccessPointOwner input(VLTAccessPointCreateAtURL(source, kVLTAccessPointSource, nullptr, false));
  const auto properties = VLTAccessPointCopyProperties(input.get());
  VLTAccessPointOwner output(VLTAccessPointCreateAtURL(destination, kVLTAccessPointDestination,
                                                       properties ? &*properties : nullptr, false));
  VLTProcessingUnitOwner unit(VLTProcessingUnitCreateWithAccessPointsAndType(
      input.get(), output.get(), operation, _password.constData()));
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
  _prepared.push_back({file, folder, folder / file.filename()});
  const Prepared& prepared = _prepared.back();
  const VLTResult result = _runUnit(file, prepared.temporary, _operation);
  if (result != kVLTResultOK) return result;
  if (_operation == kVLTOperationEncrypt && !_verify(prepared)) return kVLTResultGenericError;
  return kVLTResultOK;
}

bool VLTPhotoTransaction::commit() {
  for (std::size_t done = 0; done < _prepared.size(); ++done) {
    _exchangeError = VLTExchangeFiles(_prepared[done].file, _prepared[done].temporary);
    if (_exchangeError) {
      // Put back what was already exchanged: the copies hold the previous bytes.
      for (std::size_t back = done; back-- > 0;) VLTExchangeFiles(_prepared[back].file, _prepared[back].temporary);
      return false;
    }
  }
  for (const auto& prepared : _prepared) VLTSyncFile(prepared.file.parent_path());
  return true;
}
