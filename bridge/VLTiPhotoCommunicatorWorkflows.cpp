// The encrypt and decrypt workflows over the library's current selection: preconditions, the
// selection resolved into photos, each photo processed as a whole, and the completion that
// tags exactly the photos processed and reports, by name and reason, the ones that were not.
#include "VLTiPhotoCommunicator.h"

#include "VLTBackupCopies.h"
#include "VLTLog.h"
#include "VLTMainBundle.h"
#include "VLTPhotoStep.h"
#include "VLTScriptingBridge.h"
#include "VLTUserDefaults.h"
#include "VLTWorkflowErrors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTimer>

namespace fs = std::filesystem;

namespace {

using Kind = VLTWorkflowErrorKind;

// The per-run working data: the photos, those processed now (to be tagged or untagged), and
// the error record.
struct WorkflowRun {
  QList<VLTScriptingObject> photos;
  QList<VLTScriptingObject> done;
  QMap<QString, Kind> record;  // by photo name; a later record for a name replaces the earlier

  void fail(const QString& name, Kind kind) { record.insert(name, kind); }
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

// Tags (or untags) exactly these photos, one at a time, and gives the user back the selection
// they had: whatever they clicked during the run changes nothing. False when the library did
// not take it.
bool _VLTUpdateKeywordOf(VLTiPhotoCommunicator& communicator, const QList<VLTScriptingObject>& photos,
                         VLTOperation operation) {
  VLTSBApplication& application = communicator.application();
  const auto userSelection = application.selection();
  bool updated = true;
  for (const VLTScriptingObject& photo : photos) {
    if (!application.select(photo.identifier) || communicator._iPhotoUpdateKeywordForOperation(operation) != 0) {
      VLTLog(0, "[VLT Application] the keyword of photo #%d could not be updated", photo.identifier);
      updated = false;
    }
  }
  if (userSelection && !application.setSelection(*userSelection)) updated = false;
  return updated;
}

// "Harbour (This photo is already encrypted.), Twin (Generic error!)": each photo with why.
QString _VLTPhotosWithReasons(const WorkflowRun& run) {
  QString list;
  for (auto it = run.record.cbegin(); it != run.record.cend(); ++it)
    list += QStringLiteral(" %1 (%2),").arg(it.key(), VLTMakeWorkflowError(it.value()).localizedDescription);
  list.chop(1);
  return list + QLatin1Char('.');
}

Kind _VLTKindToReport(const WorkflowRun& run, VLTOperation operation) {
  const QList<Kind> order =
      operation == kVLTOperationEncrypt
          ? QList<Kind>{Kind::alreadyEncrypted, Kind::photoFileNotFound, Kind::canNotIdentifyPictureType,
                        Kind::unsupportedType, Kind::unexpectedEncryptedState, Kind::genericError}
          : QList<Kind>{Kind::alreadyDecrypted, Kind::photoFileNotFound, Kind::canNotIdentifyPictureType,
                        Kind::unsupportedType, Kind::unexpectedEncryptedState, Kind::wrongPassword,
                        Kind::genericError};
  const QList<Kind> recorded = run.record.values();
  for (const Kind kind : order)
    if (recorded.contains(kind)) return kind;
  return recorded.first();
}

// The end of a run: the photos processed now are tagged (or untagged) and the library asked to
// refresh; then the one photo's error, or the list of photos that failed with their reasons.
std::int32_t _VLTCompleteRun(VLTiPhotoCommunicator& communicator, const WorkflowRun& run, VLTOperation operation,
                             VLTError* error) {
  const bool tagged = _VLTUpdateKeywordOf(communicator, run.done, operation);
  _VLTPause(300);
  if (!run.done.isEmpty() || run.record.isEmpty()) communicator._iPhotoTriggerUpdate();
  if (!tagged) return _VLTFail(error, Kind::keywordNotUpdated);
  if (run.record.isEmpty()) return 0;
  if (run.photos.size() == 1) return _VLTFail(error, _VLTKindToReport(run, operation));
  const QString message =
      QCoreApplication::translate("VLTWorkflow", "Please try to process once at a time one of following photo:") +
      _VLTPhotosWithReasons(run);
  return _VLTFail(error, Kind::severalPhotosFailed, message);
}

// Both scripts that tag photos must be there before any photo is sealed: a photo sealed and
// left untagged could not be decrypted from the window.
bool _VLTHasKeywordScripts() {
  for (const char* name : {"AddVLTKW", "RemoveVLTKW"})
    if (VLTPathForResource(QString::fromLatin1(name), QStringLiteral("applescript")).isEmpty()) return false;
  return true;
}

VLTPhotoPaths _VLTPathsOf(VLTSBApplication& application, const VLTScriptingObject& photo, VLTOperation operation) {
  const auto path = [&](const char* property) {
    return fs::path(QFile::encodeName(_VLTString(application, photo, QString::fromLatin1(property))).toStdString());
  };
  // The thumbnail's property name differs between the two directions, as the library has it.
  return {path("opth"), path("imagePath"), path(operation == kVLTOperationEncrypt ? "thumbnailPath" : "itpt")};
}

// The loop both workflows share: each photo of the run through the per-photo step.
void _VLTProcessPhotos(VLTiPhotoCommunicator& communicator, WorkflowRun& run, VLTOperation operation,
                       const VLTSecret& password, const QString& hint, VLTBackupCopies& backups) {
  VLTSBApplication& application = communicator.application();
  const bool encrypting = operation == kVLTOperationEncrypt;
  // Every photo reported is in the diagnostic log too, so a user has something to send.
  const auto fail = [&](const QString& name, Kind kind) {
    run.fail(name, kind);
    VLTLogRecordedFailure(operation, name, kind);
    VLTSyslogErrorOccurred(VLTMakeWorkflowError(kind).code);
  };
  for (int index = 0; index < run.photos.size(); ++index) {
    const VLTScriptingObject& photo = run.photos[index];
    const QString name = _VLTPhotoName(application, photo);
    emit communicator.workflowProgress(index, static_cast<int>(run.photos.size()), name);
    QCoreApplication::processEvents();  // keeps the window responsive between photos

    const bool tagged = _VLTHasMarkerKeyword(application, photo);
    if (!encrypting && !tagged) {
      fail(name, Kind::alreadyDecrypted);
      continue;
    }
    const auto outcome = VLTProcessPhoto(operation, password, hint, _VLTPathsOf(application, photo, operation), backups);
    if (outcome.failure) {
      // A tagged photo that is sealed, but not by this run, is what the keyword says.
      const bool sealedBefore = encrypting && tagged && *outcome.failure == Kind::unexpectedEncryptedState;
      fail(name, sealedBefore ? Kind::alreadyEncrypted : *outcome.failure);
      continue;
    }
    if (encrypting && tagged && !outcome.changed) {
      fail(name, Kind::alreadyEncrypted);
      continue;
    }
    run.done.append(photo);
    if (outcome.warning) fail(name, *outcome.warning);
  }
}

}  // namespace

std::int32_t VLTiPhotoCommunicator::doEncryptCurrentSelectionWithPassword(const VLTSecret& password,
                                                                          const QString& hint, VLTError* error) {
  if (!isApplicationRunning()) return _VLTFail(error, Kind::iPhotoNotRunning);
  if (_iPhotoCheckPresenceOfVLTKeyword() != 0) return _VLTFail(error, Kind::keywordMissing);
  if (!_VLTHasKeywordScripts()) return _VLTFail(error, Kind::scriptMissing);
  const auto photos = _VLTResolveSelection(*_application);
  if (!photos) return _VLTFail(error, Kind::noSelection);

  // No hint typed (or the word "Hint" typed, as the sheet used to show it) is no hint.
  QString coverHint = hint;
  if (coverHint.isEmpty() || coverHint == QCoreApplication::translate("VLTPasswordWindowController", "Hint"))
    coverHint = QCoreApplication::translate("VLTWorkflow", "No hint provided");
  WorkflowRun run{*photos, {}, {}};
  VLTBackupCopies backups(_defaults);
  _VLTProcessPhotos(*this, run, kVLTOperationEncrypt, password, coverHint, backups);
  return _VLTCompleteRun(*this, run, kVLTOperationEncrypt, error);
}

std::int32_t VLTiPhotoCommunicator::doDecryptCurrentSelectionWithPassword(const VLTSecret& password, VLTError* error) {
  if (!isApplicationRunning()) return _VLTFail(error, Kind::iPhotoNotRunning);
  if (!_VLTHasKeywordScripts()) return _VLTFail(error, Kind::scriptMissing);
  const auto photos = _VLTResolveSelection(*_application);
  if (!photos) return _VLTFail(error, Kind::noSelection);

  WorkflowRun run{*photos, {}, {}};
  VLTBackupCopies backups(_defaults);
  _VLTProcessPhotos(*this, run, kVLTOperationDecrypt, password, {}, backups);
  return _VLTCompleteRun(*this, run, kVLTOperationDecrypt, error);
}
