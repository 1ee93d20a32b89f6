/*
 * Maps each workflow error kind to one row of a fixed table and turns that row into what callers
 * need: a key, a status number, a translated error with its domain and code, or a log line. Codec
 * results and photo transaction problems are first narrowed to a kind, and any kind without a row
 * of its own falls back to the generic-error row. Texts are stored as untranslated source strings,
 * translated only when an error is made, while log lines keep the source text.
 */
#include "VLTWorkflowErrors.h"

#include "VLTLog.h"
#include "VLTTypes.h"

#include <QCoreApplication>
#include <cstdlib>
#include <syslog.h>

namespace {

struct Row {
  VLTWorkflowErrorKind kind;
  // Name returned by VLTWorkflowErrorKey; rows that have no name hold it empty.
  const char* key;
  // True puts the error made from this row in the OS status domain, false in the program's own
  // domain.
  bool osStatusDomain;
  // The code VLTMakeWorkflowError copies into the error, kept apart from `status`.
  int code;
  // Source texts only: QT_TRANSLATE_NOOP marks them for extraction without translating them, so
  // they are translated where they are used.
  const char* description;
  const char* recovery;
  // What VLTWorkflowErrorStatus returns for the kind.
  std::int32_t status;
};

// The one table of workflow errors; texts are translated through the "VLTWorkflow" context.
constexpr Row kRows[] = {
    {VLTWorkflowErrorKind::iPhotoNotRunning, "", true, -600, QT_TRANSLATE_NOOP("VLTWorkflow", "iPhoto is not running"),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Please launch iPhoto and select pictures to be encrypted or decrypted."), -600},
    {VLTWorkflowErrorKind::keywordMissing, "", true, -1728,
     QT_TRANSLATE_NOOP("VLTWorkflow", "You need first to create manually a keyword called \"Vaultshot\" in iPhoto"),
     QT_TRANSLATE_NOOP("VLTWorkflow", "In iPhoto Window menu, please select \"Show Keywords\" and add the keyword here."), -1728},
    {VLTWorkflowErrorKind::noSelection, "", true, -1728, QT_TRANSLATE_NOOP("VLTWorkflow", "No selection is available in iPhoto"),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Please select pictures or album to be encrypted or decrypted in iPhoto."), -1728},
    {VLTWorkflowErrorKind::alreadyEncrypted, "AlreadyEncrypted", true, 2348,
     QT_TRANSLATE_NOOP("VLTWorkflow", "This photo is already encrypted."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "If the selected photo is not encrypted, please make sure it has no assigned \"Vaultshot\" keyword."), 2348},
    {VLTWorkflowErrorKind::alreadyDecrypted, "AlreadyDecrypted", true, 2348,
     QT_TRANSLATE_NOOP("VLTWorkflow", "This photo is already decrypted."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "If the selected photo is not decrypted, please make sure it has an assigned \"Vaultshot\" keyword."), 2348},
    {VLTWorkflowErrorKind::photoFileNotFound, "PhotoFileNotFound", true, -43, QT_TRANSLATE_NOOP("VLTWorkflow", "Photo file not found"),
     QT_TRANSLATE_NOOP("VLTWorkflow", "The original photo file can not be found. You may want to re-add the photo to iPhoto."), -43},
    {VLTWorkflowErrorKind::canNotIdentifyPictureType, "CanNotIdentifyPictureType", true, -4960,
     QT_TRANSLATE_NOOP("VLTWorkflow", "Can not identify picture type"),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Please make sure the original picture file is not corrupted."), -4960},
    {VLTWorkflowErrorKind::unsupportedType, "UnsupportedType", false, kVLTResultUnsupportedType,
     QT_TRANSLATE_NOOP("VLTWorkflow", "Unsupported photo type"),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Vaultshot does not support yet such file format. Pleae check regularly for an update."), 2347},
    {VLTWorkflowErrorKind::unexpectedEncryptedState, "UnexpectedEncryptedState", false, kVLTResultUnexpectedEncryptedState,
     QT_TRANSLATE_NOOP("VLTWorkflow", "Unexpected encrypted state"),
     QT_TRANSLATE_NOOP("VLTWorkflow", "The photo state is not properly recognized. Please make sure the \"Vaultshot\" keyword has not been wrongly assigned."), 2349},
    {VLTWorkflowErrorKind::wrongPassword, "WrongPassword", false, kVLTResultWrongPassword,
     QT_TRANSLATE_NOOP("VLTWorkflow", "Invalid password!"),
     QT_TRANSLATE_NOOP("VLTWorkflow", "The provided password is not valid for the selected photo."), 2345},
    {VLTWorkflowErrorKind::damaged, "Damaged", false, kVLTResultDamagedPayload,
     QT_TRANSLATE_NOOP("VLTWorkflow", "The sealed file is damaged."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Its hidden picture can not be read back, whatever the password. A backup copy may still hold the photo."), 2352},
    {VLTWorkflowErrorKind::genericError, "GenericError", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "Generic error!"), QT_TRANSLATE_NOOP("VLTWorkflow", "Generic error."), 2348},
    {VLTWorkflowErrorKind::fileInUse, "FileInUse", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "This photo is being processed by another program."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Please wait until the other program has finished, then try again."), 2348},
    {VLTWorkflowErrorKind::fileHasOtherLinks, "FileHasOtherLinks", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "This photo file has other names (hard links)."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Its other names would go on showing the photo. Please keep one name of the file only, then try again."), 2348},
    {VLTWorkflowErrorKind::fileWriteProtected, "FileWriteProtected", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "The photo file can not be written."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Please make sure the photo file and its folder are not locked or read-only."), 2348},
    {VLTWorkflowErrorKind::notEnoughSpace, "NotEnoughSpace", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "There is not enough space on the disk."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Please free some space on the disk that holds the photo, then try again."), 2348},
    {VLTWorkflowErrorKind::fileChanged, "FileChanged", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "The photo file changed while it was being processed."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "Another program changed the photo during the run, so it was left as it is. Please try again."), 2348},
    {VLTWorkflowErrorKind::thumbnailFailed, "ThumbnailFailed", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "The photo's thumbnail could not be processed."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "The photo was left as it was. Please make sure iPhoto shows its thumbnail, then try again."), 2348},
    {VLTWorkflowErrorKind::scriptMissing, "", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "Vaultshot is not installed completely."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "A script it needs to tag photos in iPhoto is missing, so no photo was processed. Please install Vaultshot again."), 2348},
    {VLTWorkflowErrorKind::keywordNotUpdated, "", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "The keyword \"Vaultshot\" could not be updated in iPhoto."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "The photos were processed, but iPhoto did not take the keyword. Please add or remove it by hand in iPhoto."), 2348},
    {VLTWorkflowErrorKind::backupFailed, "BackupFailed", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "The backup copy of this photo could not be made."),
     QT_TRANSLATE_NOOP("VLTWorkflow", "The photo was left as it is. Please make sure the backup folder chosen in the preferences can be written, then try again."), 2348},
    // Code and status differ on purpose: callers only test the status against 0.
    {VLTWorkflowErrorKind::severalPhotosFailed, "", false, kVLTResultGenericError,
     QT_TRANSLATE_NOOP("VLTWorkflow", "Some errors have occured and some image could not be processed"), "", 2349},
};

// Linear search of the table: with duplicate kinds the first row wins, and a kind with no row gets
// the generic-error row.
const Row& _row(VLTWorkflowErrorKind kind) {
  for (const Row& row : kRows)
    if (row.kind == kind) return row;
  // Without this check a table lacking the generic row would recurse forever; aborting stops it at
  // the second lookup.
  if (kind == VLTWorkflowErrorKind::genericError) std::abort();  // the table lost its last resort
  return _row(VLTWorkflowErrorKind::genericError);
}

}  // namespace

// Latin-1 decoding of the row's key; for a kind absent from the table it is the generic row's key.
QString VLTWorkflowErrorKey(VLTWorkflowErrorKind kind) { return QString::fromLatin1(_row(kind).key); }

// For example, wrongPassword gives 2345 from its row, and any kind without a row gives the generic
// row's 2348.
std::int32_t VLTWorkflowErrorStatus(VLTWorkflowErrorKind kind) { return _row(kind).status; }

// Builds the error from the kind's row; the "VLTWorkflow" context must match the table's markers,
// or the lookup finds no translation and returns the source text.
VLTError VLTMakeWorkflowError(VLTWorkflowErrorKind kind, const QString& recovery) {
  const Row& row = _row(kind);
  VLTError error;
  error.domain = row.osStatusDomain ? kVLTOSStatusErrorDomain : kVLTErrorDomain;
  error.code = row.code;
  error.localizedDescription = QCoreApplication::translate("VLTWorkflow", row.description);
  // A non-empty `recovery` from the caller replaces the table's suggestion; an empty one keeps the
  // table's, translated.
  error.localizedRecoverySuggestion =
      recovery.isEmpty() ? QCoreApplication::translate("VLTWorkflow", row.recovery) : recovery;
  return error;
}

// Only the four codec results that have rows of their own get their kind; any other result becomes
// genericError.
VLTWorkflowErrorKind VLTWorkflowErrorKindOfResult(VLTResult result) {
  switch (result) {
    case kVLTResultUnexpectedEncryptedState: return VLTWorkflowErrorKind::unexpectedEncryptedState;
    case kVLTResultWrongPassword: return VLTWorkflowErrorKind::wrongPassword;
    case kVLTResultUnsupportedType: return VLTWorkflowErrorKind::unsupportedType;
    case kVLTResultDamagedPayload: return VLTWorkflowErrorKind::damaged;
    default: return VLTWorkflowErrorKind::genericError;
  }
}

// Narrows a transaction's problem to a kind: a unit failure goes through the result mapping, so a
// unit that answered kVLTResultWrongPassword reports wrongPassword, while one that failed with
// kVLTResultDestinationFailed reports genericError.
VLTWorkflowErrorKind VLTWorkflowErrorKindOfTransaction(const VLTTransactionOutcome& outcome) {
  switch (outcome.problem) {
    case VLTTransactionProblem::unit: return VLTWorkflowErrorKindOfResult(outcome.result);
    case VLTTransactionProblem::inUse: return VLTWorkflowErrorKind::fileInUse;
    case VLTTransactionProblem::otherLinks: return VLTWorkflowErrorKind::fileHasOtherLinks;
    case VLTTransactionProblem::writeProtected: return VLTWorkflowErrorKind::fileWriteProtected;
    case VLTTransactionProblem::noSpace: return VLTWorkflowErrorKind::notEnoughSpace;
    case VLTTransactionProblem::changed: return VLTWorkflowErrorKind::fileChanged;
    // These have no kind of their own and fall through to the generic error below; every problem
    // is listed so that none is left out of the switch unnoticed.
    case VLTTransactionProblem::none:
    case VLTTransactionProblem::verification:
    case VLTTransactionProblem::cannotReplace: break;
  }
  return VLTWorkflowErrorKind::genericError;
}

// Logs one failure per line, with the kind's description as the table's source text rather than
// its translation.
void VLTLogRecordedFailure(VLTOperation operation, const QString& photoName, VLTWorkflowErrorKind kind) {
  // One record is one line: a control character in a name would break it.
  QString name = photoName;
  // For example, a name "a\nb" is logged as "a?b".
  for (QChar& c : name)
    if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
  // Any operation other than decryption is tagged as encryption.
  const char* tag = operation == kVLTOperationDecrypt ? "[Decryption]" : "[Encryption]";
  // The name goes in as a UTF-8 format argument, so a '%' in it is printed as it is.
  VLTLog(0, "%s %s: %s", tag, name.toUtf8().constData(), _row(kind).description);
}

// The code is printed through a fixed format string, never used as the format itself.
void VLTSyslogErrorOccurred(std::int32_t code) { syslog(LOG_ERR, "An error has occured %d", code); }
