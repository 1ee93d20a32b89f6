// Library scripting: the marker keyword that tells an encrypted photo, its presence in the
// library, adding it to and removing it from the selection, the library's refresh, and counts.
#include "VLTiPhotoCommunicator.h"

#include "VLTLog.h"
#include "VLTMainBundle.h"
#include "VLTScriptingBridge.h"

namespace {

const QString kScriptType = QStringLiteral("applescript");

const QString kCountMarkedPhotos = QStringLiteral(
    "tell application \"iPhoto\" to count (photos whose name of keywords contains \"Vaultshot\")");
const QString kCountMarkedPhotosInTrash = QStringLiteral(
    "tell application \"iPhoto\" to count (photos of trash album whose name of keywords contains \"Vaultshot\")");

QByteArray _VLTErrorInfo(const VLTScriptResult& result) {
  return QStringLiteral("{NSAppleScriptErrorMessage = \"%1\";}").arg(result.errorMessage).toUtf8();
}

}  // namespace

std::int32_t VLTiPhotoCommunicator::_iPhotoCheckPresenceOfVLTKeyword() {
  const auto keywords = _application->keywordNames();
  // Exact, case-sensitive: "vaultshot" is another keyword.
  return keywords && keywords->contains(kVLTMarkerKeyword, Qt::CaseSensitive) ? 0 : kVLTStatusKeywordMissing;
}

std::int32_t VLTiPhotoCommunicator::_iPhotoUpdateKeywordForOperation(VLTOperation operation) {
  QString resource;
  if (operation == kVLTOperationEncrypt) resource = QStringLiteral("AddVLTKW");
  else if (operation == kVLTOperationDecrypt) resource = QStringLiteral("RemoveVLTKW");
  else return 0;
  const QString path = VLTPathForResource(resource, kScriptType);
  // A keyword left as it was is no success: the photo would not be what its keyword says.
  if (path.isEmpty()) return kVLTStatusScriptFailed;
  const auto result = _application->runScriptFile(path);
  if (!result.succeeded) {
    VLTLog(1, "Script err encrypting %s", _VLTErrorInfo(result).constData());
    return kVLTStatusScriptFailed;
  }
  return 0;
}

std::int32_t VLTiPhotoCommunicator::_iPhotoTriggerUpdate() {
  const QString path = VLTPathForResource(QStringLiteral("TriggerUpdate"), kScriptType);
  if (!path.isEmpty()) {
    const auto result = _application->runScriptFile(path);
    if (!result.succeeded) {
      VLTLog(1, "Script errr encrypting %s", _VLTErrorInfo(result).constData());
      return kVLTStatusScriptFailed;
    }
  }
  // The library may show the old previews until it is relaunched.
  setNeedsRelaunchForUpdate(true);
  return 0;
}

std::int32_t VLTiPhotoCommunicator::_countWithInlineScript(const QString& script) {
  const auto result = _application->runScript(script);
  return result.succeeded ? result.result : 0;
}

std::int32_t VLTiPhotoCommunicator::numberOfEncryptedPictures() {
  return _countWithInlineScript(kCountMarkedPhotos) - _countWithInlineScript(kCountMarkedPhotosInTrash);
}

std::int32_t VLTiPhotoCommunicator::numberOfEncryptedPicturesInMultiSelection() {
  const QString path = VLTPathForResource(QStringLiteral("CountPicturesWithKeywords"), kScriptType);
  if (path.isEmpty()) return 0;
  const auto result = _application->runScriptFile(path);
  if (result.succeeded) return result.result;
  // The library's answer may quote a photo: it goes to the log, never to the terminal.
  VLTLog(0, "Script error counting the encrypted pictures of the selection %s", _VLTErrorInfo(result).constData());
  return 0;
}
