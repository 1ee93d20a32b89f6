// The encrypt and decrypt workflows over the library's current selection: preconditions, the
// selection resolved into photos, each photo processed as a whole (its files, then its
// thumbnails and history), and the completion that tags the photos or reports what failed.
#include "VLTiPhotoCommunicator.h"

#include "VLTBackupCopies.h"
#include "VLTCoreThumbnail.h"
#include "VLTLog.h"
#include "VLTLogManager.h"
#include "VLTPhotoTransaction.h"
#include "VLTScriptingBridge.h"
#include "VLTThumbnailCache.h"
#include "VLTUniformType.h"
#include "VLTUserDefaults.h"
#include "VLTWorkflowErrors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QTimer>
#include <cstdio>
#include <syslog.h>

namespace fs = std::filesystem;

namespace {

using Kind = VLTWorkflowErrorKind;

// The per-run working data: the photos, those still in the work list, and the error record.
struct WorkflowRun {
  QList<VLTScriptingObject> photos;
  QList<VLTScriptingObject> workList;
  QMap<QString, Kind> record;  // by photo name; a later record for a name replaces the earlier

  void fail(const VLTScriptingObject& photo, const QString& name, Kind kind) {
    workList.removeAll(photo);
    record.insert(name, kind);
  }
};

std::int32_t _VLTFail(VLTError* error, Kind kind, const QString& recovery = {}) {
  if (error) *error = VLTMakeWorkflowError(kind, recovery);
  return VLTWorkflowErrorStatus(kind);
}

void _VLTPause(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

QString _VLTString(VLTSBApplication& application, const VLTScriptingObject& photo, const QString& property) {
  const auto value = application.propertyOf(photo, property);
  return value ? value->toString() : QString();
}

QString _VLTPhotoName(VLTSBApplication& application, const VLTScriptingObject& photo) {
  const QString name = _VLTString(application, photo, QStringLiteral("name"));
  return name.isEmpty() ? QStringLiteral("#%1").arg(photo.identifier) : name;
}

bool _VLTHasMarkerKeyword(VLTSBApplication& application, const VLTScriptingObject& photo) {
  const auto keywords = application.propertyOf(photo, QStringLiteral("keywords"));
  return keywords && keywords->toStringList().contains(kVLTMarkerKeyword, Qt::CaseSensitive);
}

// The selection as a list of photos: an album's photos when the first selected object is an
// album, else every selected object. Nothing when there is no selection.
std::optional<QList<VLTScriptingObject>> _VLTResolveSelection(VLTSBApplication& application) {
  const auto selection = application.selection();
  if (!selection || selection->isEmpty()) return std::nullopt;
  if (selection->first().scriptingClass != kVLTScriptingClassAlbum) return *selection;
  const auto ids = application.propertyOf(selection->first(), QStringLiteral("photos"));
  if (!ids) return std::nullopt;
  QList<VLTScriptingObject> photos;
  for (int id : ids->value<QList<int>>()) photos.append({kVLTScriptingClassPhoto, id});
  return photos;
}

// The face thumbnails beside a thumbnail, "<name>_face<i>.<ext>" from 0 while they exist.
QList<fs::path> _VLTFaceThumbnails(const fs::path& thumbnail) {
  QList<fs::path> faces;
  const std::string stem = thumbnail.stem().string();
  const std::string extension = thumbnail.extension().string();  // with its dot
  for (int i = 0;; ++i) {
    const fs::path face = thumbnail.parent_path() / (stem + "_face" + std::to_string(i) + extension);
    if (!fs::exists(face)) break;
    faces.append(face);
  }
  return faces;
}

void _VLTSealThumbnails(const QString& thumbnail, const VLTSecret& passwordUTF8, const QString& hint) {
  VLTEncryptThumbnail(thumbnail.toStdString(), passwordUTF8.c_str(), hint);
  VLTLog(1, "[Encryption]  thumbnail encryption finished");
  for (const fs::path& face : _VLTFaceThumbnails(thumbnail.toStdString()))
    VLTEncryptThumbnail(face, passwordUTF8.c_str(), hint);
}

void _VLTOpenThumbnails(const QString& thumbnail, const VLTSecret& passwordUTF8) {
  VLTDecryptThumbnail(thumbnail.toStdString(), passwordUTF8.c_str());
  for (const fs::path& face : _VLTFaceThumbnails(thumbnail.toStdString()))
    VLTDecryptThumbnail(face, passwordUTF8.c_str());
}

// PNG, JPEG or TIFF by content; nothing when the file's type cannot be told. Types that only
// conform to one of them are camera raw files (a CR2 or NEF is a kind of TIFF), whose codecs
// hide nothing: they are refused before any file is touched.
std::optional<bool> _VLTIsSupportedPicture(const fs::path& file) {
  const std::string type = VLTTypeIdentifierOfFile(file);
  if (type.empty()) return std::nullopt;
  for (const char* supported : {kVLTTypePNG, kVLTTypeJPEG, kVLTTypeTIFF})
    if (type == supported) return true;
  return false;
}

// A photo's files in the transaction: the original, and the edited version when it differs.
// Nothing when all are prepared; else the kind to record.
// `originalAccessed` is the original's access time before its type was told.
std::optional<Kind> _VLTPrepareFiles(VLTPhotoTransaction& transaction, const fs::path& original,
                                     std::optional<timespec> originalAccessed, const QString& imagePath) {
  if (const auto prepared = transaction.prepare(original, originalAccessed); !prepared.ok())
    return VLTWorkflowErrorKindOfTransaction(prepared);
  if (!imagePath.isEmpty() && imagePath.toStdString() != original.string()) {
    if (!fs::exists(imagePath.toStdString())) return Kind::photoFileNotFound;
    if (const auto prepared = transaction.prepare(imagePath.toStdString()); !prepared.ok())
      return VLTWorkflowErrorKindOfTransaction(prepared);
  }
  return std::nullopt;
}

// The edited version alone through its own transaction, when it is not yet in the state asked
// for (a file already there answers 2349 and is left alone).
void _VLTFinishEditedVersion(VLTOperation operation, const VLTSecret& passwordUTF8, const fs::path& original,
                             const QString& imagePath) {
  if (imagePath.isEmpty() || imagePath.toStdString() == original.string() || !fs::exists(imagePath.toStdString())) return;
  VLTPhotoTransaction edited(operation, passwordUTF8);
  if (edited.prepare(imagePath.toStdString()).ok()) (void)edited.commit();
}

// True when the file is sealed and opens with this password. Tells which of a photo's files
// made the photo's preparation answer 2349.
bool _VLTOpensWithPassword(const fs::path& file, const VLTSecret& passwordUTF8) {
  return VLTFileOpensWithPassword(file, passwordUTF8);
}

void _VLTForgetDesktopThumbnails(const fs::path& original, const QString& imagePath) {
  VLTRemoveCachedThumbnails(original);
  if (!imagePath.isEmpty()) VLTRemoveCachedThumbnails(imagePath.toStdString());
}

void _VLTPauseForLibrary() { _VLTPause(300); }

// Working folders that a killed run left beside the photo's files (or in the temporary
// folder) go before anything else is done with the photo.
void _VLTRemoveLeftovers(const fs::path& original, const QString& imagePath) {
  std::vector<fs::path> files{original};
  if (!imagePath.isEmpty()) files.push_back(imagePath.toStdString());
  VLTPhotoTransaction::removeLeftoversFor(files);
}

// The end of a run: tag the photos when none failed; else report the one photo's error, or
// the list of photos that failed and tag those that went through.
std::int32_t _VLTCompleteRun(VLTiPhotoCommunicator& communicator, const WorkflowRun& run, VLTOperation operation,
                             VLTError* error) {
  const auto tagSelection = [&] {
    const std::int32_t updated = communicator._iPhotoUpdateKeywordForOperation(operation);
    if (operation == kVLTOperationDecrypt)
      VLTLog(1, "[VLT Application] _iPhotoUpdateKeywordForOperation returnde %d", updated);
  };
  if (run.record.isEmpty()) {
    tagSelection();
    _VLTPauseForLibrary();
    communicator._iPhotoTriggerUpdate();
    return 0;
  }
  if (run.photos.size() == 1) {
    const QList<Kind> order =
        operation == kVLTOperationEncrypt
            ? QList<Kind>{Kind::alreadyEncrypted, Kind::photoFileNotFound, Kind::canNotIdentifyPictureType,
                          Kind::unsupportedType, Kind::unexpectedEncryptedState, Kind::genericError}
            : QList<Kind>{Kind::alreadyDecrypted, Kind::photoFileNotFound, Kind::canNotIdentifyPictureType,
                          Kind::unsupportedType, Kind::unexpectedEncryptedState, Kind::wrongPassword,
                          Kind::genericError};
    const QList<Kind> recorded = run.record.values();
    for (const Kind kind : order)
      if (recorded.contains(kind)) return _VLTFail(error, kind);
    return _VLTFail(error, recorded.first());  // a kind of its own: never a success
  }
  QString message = QCoreApplication::translate("VLTWorkflow", "Please try to process once at a time one of following photo:");
  for (const QString& name : run.record.keys()) message += QStringLiteral(" %1,").arg(name);
  message.chop(1);
  message += QLatin1Char('.');
  const std::int32_t status = _VLTFail(error, Kind::severalPhotosFailed, message);
  if (run.workList.size() < run.photos.size()) {
    for (const VLTScriptingObject& photo : run.workList) {
      communicator.application().select(photo.identifier);
      tagSelection();
      communicator._iPhotoTriggerUpdate();
    }
  }
  _VLTPauseForLibrary();
  return status;
}

// The checks every photo passes before its files are touched: the file exists and is a
// supported picture. The kind to record when it does not.
std::optional<Kind> _VLTCheckPictureFile(const fs::path& original) {
  if (original.empty() || !fs::is_regular_file(original)) return Kind::photoFileNotFound;
  const auto supported = _VLTIsSupportedPicture(original);
  if (!supported) return Kind::canNotIdentifyPictureType;
  if (!*supported) return Kind::unsupportedType;
  return std::nullopt;
}

}  // namespace

std::int32_t VLTiPhotoCommunicator::doEncryptCurrentSelectionWithPassword(const VLTSecret& password,
                                                                          const QString& hint, VLTError* error) {
  if (!isApplicationRunning()) return _VLTFail(error, Kind::iPhotoNotRunning);
  if (_iPhotoCheckPresenceOfVLTKeyword() != 0) return _VLTFail(error, Kind::keywordMissing);
  const auto photos = _VLTResolveSelection(*_application);
  if (!photos) return _VLTFail(error, Kind::noSelection);

  WorkflowRun run{*photos, *photos, {}};
  const VLTSecret& passwordUTF8 = password;
  QString coverHint = hint;
  if (coverHint == QCoreApplication::translate("VLTPasswordWindowController", "Hint"))
    coverHint = QCoreApplication::translate("VLTWorkflow", "No hint provided");
  VLTBackupCopies backups(_defaults);

  for (int index = 0; index < run.photos.size(); ++index) {
    const VLTScriptingObject& photo = run.photos[index];
    const QString name = _VLTPhotoName(*_application, photo);
    emit workflowProgress(index, static_cast<int>(run.photos.size()), name);
    QCoreApplication::processEvents();  // keeps the window responsive between photos

    if (_VLTHasMarkerKeyword(*_application, photo)) run.record.insert(name, Kind::alreadyEncrypted);
    const QString originalPath = _VLTString(*_application, photo, QStringLiteral("opth"));
    const QString imagePath = _VLTString(*_application, photo, QStringLiteral("imagePath"));
    VLTLog(1, "[Encryption] will encrypt main image at %s", originalPath.toUtf8().constData());
    const fs::path original = originalPath.toStdString();
    _VLTRemoveLeftovers(original, imagePath);
    const auto originalAccessed = VLTAccessTimeOf(original);
    if (const auto refused = _VLTCheckPictureFile(original)) {
      run.fail(photo, name, *refused);
      continue;
    }

    // Sealed and verified copies first; the library's files change only when all are good.
    VLTPhotoTransaction transaction(kVLTOperationEncrypt, passwordUTF8);
    if (const auto refused = _VLTPrepareFiles(transaction, original, originalAccessed, imagePath)) {
      // An original sealed with this password by a run that was stopped before it had sealed
      // the rest of the photo: the rest is sealed now. The photo is reported all the same.
      if (*refused == Kind::unexpectedEncryptedState && _VLTOpensWithPassword(original, passwordUTF8)) {
        VLTLog(1, "[Encryption] finishing an interrupted run on %s", originalPath.toUtf8().constData());
        _VLTFinishEditedVersion(kVLTOperationEncrypt, passwordUTF8, original, imagePath);
        const QString thumbnail = _VLTString(*_application, photo, QStringLiteral("thumbnailPath"));
        if (!thumbnail.isEmpty()) _VLTSealThumbnails(thumbnail, passwordUTF8, coverHint);
      }
      run.fail(photo, name, *refused);
      continue;
    }
    // The backup is taken of a file just proven clear, so a sealed file never replaces it.
    if (!backups._backupFileAtPath(originalPath)) {
      run.fail(photo, name, Kind::backupFailed);
      continue;
    }
    if (const auto committed = transaction.commit(); !committed.ok()) {
      VLTLog(1, "[Encryption] Exchanging object for main picture result is %d", committed.error.value());
      VLTLog(0, "[Encryption] Exchanging object failed for picture %s result is %d", originalPath.toUtf8().constData(),
             committed.error.value());
      run.fail(photo, name, VLTWorkflowErrorKindOfTransaction(committed));
      continue;
    }
    VLTLog(1, "[Encryption] Exchanging object for main picture result is %d", 0);
    _VLTForgetDesktopThumbnails(original, imagePath);
    VLTLogManager::sharedLogger().appendLogForOperation(kVLTOperationEncrypt, originalPath);

    const QString thumbnail = _VLTString(*_application, photo, QStringLiteral("thumbnailPath"));
    VLTLog(1, "[Encryption] encryption of image thumbnail at %s", thumbnail.toUtf8().constData());
    if (!thumbnail.isEmpty()) _VLTSealThumbnails(thumbnail, passwordUTF8, coverHint);
  }
  return _VLTCompleteRun(*this, run, kVLTOperationEncrypt, error);
}

std::int32_t VLTiPhotoCommunicator::doDecryptCurrentSelectionWithPassword(const VLTSecret& password, VLTError* error) {
  if (!isApplicationRunning()) return _VLTFail(error, Kind::iPhotoNotRunning);
  const auto photos = _VLTResolveSelection(*_application);
  if (!photos) return _VLTFail(error, Kind::noSelection);

  WorkflowRun run{*photos, *photos, {}};
  const VLTSecret& passwordUTF8 = password;
  VLTBackupCopies backups(_defaults);

  for (int index = 0; index < run.photos.size(); ++index) {
    const VLTScriptingObject& photo = run.photos[index];
    const QString name = _VLTPhotoName(*_application, photo);
    emit workflowProgress(index, static_cast<int>(run.photos.size()), name);
    QCoreApplication::processEvents();

    const QString originalPath = _VLTString(*_application, photo, QStringLiteral("opth"));
    const QString imagePath = _VLTString(*_application, photo, QStringLiteral("imagePath"));
    const fs::path original = originalPath.toStdString();
    _VLTRemoveLeftovers(original, imagePath);
    const auto originalAccessed = VLTAccessTimeOf(original);
    if (!_VLTHasMarkerKeyword(*_application, photo)) {
      run.fail(photo, name, Kind::alreadyDecrypted);
      continue;
    }
    if (const auto refused = _VLTCheckPictureFile(original)) {
      run.fail(photo, name, *refused);
      continue;
    }
    VLTLog(1, "== [Decryption] Decrypting image at %s", originalPath.toUtf8().constData());

    VLTPhotoTransaction transaction(kVLTOperationDecrypt, passwordUTF8);
    if (const auto refused = _VLTPrepareFiles(transaction, original, originalAccessed, imagePath)) {
      if (*refused == Kind::genericError) syslog(LOG_ERR, "An error has occured %d", kVLTResultGenericError);
      // An original already clear, as a run stopped before it had restored the rest of the
      // photo leaves it: the rest is restored now. (A clear TIFF answers like a wrong password;
      // files and thumbnails that do not open with this password stay as they are.) The photo
      // is reported all the same.
      const bool originalMayBeClear = *refused == Kind::unexpectedEncryptedState || *refused == Kind::wrongPassword;
      if (originalMayBeClear && !_VLTOpensWithPassword(original, passwordUTF8)) {
        VLTLog(1, "[Decryption] finishing an interrupted run on %s", originalPath.toUtf8().constData());
        _VLTFinishEditedVersion(kVLTOperationDecrypt, passwordUTF8, original, imagePath);
        const QString thumbnail = _VLTString(*_application, photo, QStringLiteral("itpt"));
        if (!thumbnail.isEmpty()) _VLTOpenThumbnails(thumbnail, passwordUTF8);
        if (*refused == Kind::unexpectedEncryptedState) backups._restoreFileToPath(originalPath);
      }
      run.fail(photo, name, *refused);
      continue;
    }
    if (const auto committed = transaction.commit(); !committed.ok()) {
      VLTLog(1, "[Decryption] Exchange of image made with result %d", committed.error.value());
      run.fail(photo, name, VLTWorkflowErrorKindOfTransaction(committed));
      continue;
    }
    VLTLog(1, "[Decryption] Exchange of image made with result %d", 0);
    _VLTForgetDesktopThumbnails(original, imagePath);
    VLTLogManager::sharedLogger().appendLogForOperation(kVLTOperationDecrypt, originalPath);

    const QString thumbnail = _VLTString(*_application, photo, QStringLiteral("itpt"));
    VLTLog(1, "[Decryption] Decrypting thumbnail at  %s", thumbnail.toUtf8().constData());
    if (!thumbnail.isEmpty()) _VLTOpenThumbnails(thumbnail, passwordUTF8);
    backups._restoreFileToPath(originalPath);
  }
  return _VLTCompleteRun(*this, run, kVLTOperationDecrypt, error);
}
