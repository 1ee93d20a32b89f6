#include "VLTPhotoStep.h"

#include "VLTBackupCopies.h"
#include "VLTCoreThumbnail.h"
#include "VLTLog.h"
#include "VLTLogManager.h"
#include "VLTPhotoTransaction.h"
#include "VLTThumbnailCache.h"
#include "VLTUniformType.h"

#include <QFile>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Kind = VLTWorkflowErrorKind;

QString _q(const fs::path& path) { return QFile::decodeName(path.c_str()); }

// The face thumbnails beside a thumbnail, "<name>_face<i>.<ext>" from 0 while they exist.
std::vector<fs::path> _VLTFaceThumbnails(const fs::path& thumbnail) {
  std::vector<fs::path> faces;
  const std::string stem = thumbnail.stem().string();
  const std::string extension = thumbnail.extension().string();  // with its dot
  for (int i = 0;; ++i) {
    const fs::path face = thumbnail.parent_path() / (stem + "_face" + std::to_string(i) + extension);
    if (!fs::exists(face)) break;
    faces.push_back(face);
  }
  return faces;
}

// PNG, JPEG or TIFF by content; nothing when the file's type cannot be told. Types that only
// conform to one of them are camera raw files (a CR2 or NEF is a kind of TIFF), whose codecs
// hide nothing: they are refused before any file is touched.
std::optional<Kind> _VLTCheckPictureFile(const fs::path& original) {
  if (original.empty() || !fs::is_regular_file(original)) return Kind::photoFileNotFound;
  const std::string type = VLTTypeIdentifierOfFile(original);
  if (type.empty()) return Kind::canNotIdentifyPictureType;
  for (const char* supported : {kVLTTypePNG, kVLTTypeJPEG, kVLTTypeTIFF})
    if (type == supported) return std::nullopt;
  return Kind::unsupportedType;
}

class PhotoStep {
 public:
  PhotoStep(VLTOperation operation, const VLTSecret& password, const QString& hint, const VLTPhotoPaths& paths)
      : _operation(operation), _password(password), _hint(hint), _paths(paths), _transaction(operation, password) {}

  VLTPhotoStepOutcome run(VLTBackupCopies& backups);

 private:
  bool _encrypting() const { return _operation == kVLTOperationEncrypt; }
  std::optional<Kind> _prepareFile(const fs::path& file, std::optional<timespec> accessedBefore);
  std::optional<Kind> _prepareThumbnail(const fs::path& thumbnail);
  void _afterCommit(VLTBackupCopies& backups) const;

  VLTOperation _operation;
  const VLTSecret& _password;
  QString _hint;
  VLTPhotoPaths _paths;
  VLTPhotoTransaction _transaction;
  bool _originalPrepared = false;
  int _prepared = 0;  // parts that take their new state in this run's transaction
  bool _notOpened = false;  // restoring: a file this password does not open (or a clear TIFF)
};

// A file that already is in the state asked for (sealed with this password, or clear when
// restoring) was done by a run that stopped: it is kept as it is. When restoring, a clear TIFF
// answers like a wrong password; whether the password was wrong is told by the photo's other
// parts (nothing of it opens).
std::optional<Kind> PhotoStep::_prepareFile(const fs::path& file, std::optional<timespec> accessedBefore) {
  const auto outcome = _transaction.prepare(file, accessedBefore);
  if (outcome.ok()) {
    ++_prepared;
    return std::nullopt;
  }
  const bool unitAnswered = outcome.problem == VLTTransactionProblem::unit;
  if (unitAnswered && outcome.result == kVLTResultUnexpectedEncryptedState &&
      (!_encrypting() || VLTFileOpensWithPassword(file, _password))) {
    return std::nullopt;
  }
  if (unitAnswered && outcome.result == kVLTResultWrongPassword && !_encrypting()) {
    _notOpened = true;
    return std::nullopt;
  }
  return VLTWorkflowErrorKindOfTransaction(outcome);
}

std::optional<Kind> PhotoStep::_prepareThumbnail(const fs::path& thumbnail) {
  const auto sealed = VLTThumbnailIsSealed(thumbnail);
  if (!sealed) return Kind::thumbnailFailed;
  if (*sealed == _encrypting()) {
    // Already in the state asked for: a sealed cover must open with this password.
    if (_encrypting() && !VLTCreateOpenedThumbnail(thumbnail, _password.c_str())) return Kind::unexpectedEncryptedState;
    return std::nullopt;
  }
  const auto bytes = _encrypting() ? VLTCreateSealedThumbnail(thumbnail, _password.c_str(), _hint)
                                   : VLTCreateOpenedThumbnail(thumbnail, _password.c_str());
  if (!bytes) return _encrypting() ? Kind::thumbnailFailed : Kind::wrongPassword;
  const auto outcome = _transaction.prepareReplacement(thumbnail, *bytes);
  if (!outcome.ok()) return VLTWorkflowErrorKindOfTransaction(outcome);
  ++_prepared;
  return std::nullopt;
}

void PhotoStep::_afterCommit(VLTBackupCopies& backups) const {
  // File managers keep a small picture of each file they showed: it must not show the photo.
  VLTRemoveCachedThumbnails(_paths.original);
  if (!_paths.edited.empty()) VLTRemoveCachedThumbnails(_paths.edited);
  VLTLogManager::sharedLogger().appendLogForOperation(_operation, _q(_paths.original));
  if (!_encrypting() && _originalPrepared) backups._restoreFileToPath(_q(_paths.original));
}

VLTPhotoStepOutcome PhotoStep::run(VLTBackupCopies& backups) {
  std::vector<fs::path> files{_paths.original};
  if (!_paths.edited.empty() && _paths.edited != _paths.original) files.push_back(_paths.edited);
  if (!_paths.thumbnail.empty()) files.push_back(_paths.thumbnail);
  VLTPhotoTransaction::removeLeftoversFor(files);

  // Telling the type reads the file: the result keeps the access time from before.
  const auto accessedBefore = VLTAccessTimeOf(_paths.original);
  if (const auto refused = _VLTCheckPictureFile(_paths.original)) return {refused, false, {}};
  if (const auto refused = _prepareFile(_paths.original, accessedBefore)) return {refused, false, {}};
  _originalPrepared = _prepared == 1;
  // An edited version not in the sealed state while its original was: it cannot be restored,
  // which must not keep the original from coming back. The photo is reported all the same.
  std::optional<Kind> warning;
  if (!_paths.edited.empty() && _paths.edited != _paths.original) {
    if (!fs::exists(_paths.edited)) return {Kind::photoFileNotFound, false, {}};
    const int preparedBefore = _prepared;
    if (const auto refused = _prepareFile(_paths.edited, std::nullopt)) return {refused, false, {}};
    if (!_encrypting() && _originalPrepared && _prepared == preparedBefore) warning = Kind::unexpectedEncryptedState;
  }
  if (!_paths.thumbnail.empty() && fs::exists(_paths.thumbnail)) {
    std::vector<fs::path> thumbnails{_paths.thumbnail};
    for (const fs::path& face : _VLTFaceThumbnails(_paths.thumbnail)) thumbnails.push_back(face);
    for (const fs::path& thumbnail : thumbnails)
      if (const auto refused = _prepareThumbnail(thumbnail)) return {refused, false, {}};
  }
  // Nothing of the photo opens with this password, or it has nothing sealed to restore.
  if (!_encrypting() && _prepared == 0)
    return {_notOpened ? Kind::wrongPassword : Kind::unexpectedEncryptedState, false, {}};
  if (_prepared == 0) return {};

  // The backup is taken of a file just proven clear, so a sealed file never replaces it.
  if (_encrypting() && _originalPrepared && !backups._backupFileAtPath(_q(_paths.original)))
    return {Kind::backupFailed, false, {}};
  if (const auto committed = _transaction.commit(); !committed.ok()) {
    VLTLog(0, "%s exchanging the files failed (%d)", _encrypting() ? "[Encryption]" : "[Decryption]",
           committed.error.value());
    return {VLTWorkflowErrorKindOfTransaction(committed), false, {}};
  }
  _afterCommit(backups);
  return {std::nullopt, true, warning};
}

}  // namespace

VLTPhotoStepOutcome VLTProcessPhoto(VLTOperation operation, const VLTSecret& password, const QString& hint,
                                    const VLTPhotoPaths& paths, VLTBackupCopies& backups) {
  PhotoStep step(operation, password, hint, paths);
  return step.run(backups);
}
