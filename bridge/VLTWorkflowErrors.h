// The errors the encrypt and decrypt workflows report, by kind: the keys of the per-run error
// record, the error (domain, code, texts) and status each one gives, and what the logs are told.
#pragma once

#include "VLTError.h"
#include "VLTTransactionOutcome.h"
#include "VLTTypes.h"

#include <QString>
#include <cstdint>

enum class VLTWorkflowErrorKind {
  iPhotoNotRunning,
  keywordMissing,
  noSelection,
  alreadyEncrypted,
  alreadyDecrypted,
  photoFileNotFound,
  canNotIdentifyPictureType,
  unsupportedType,
  unexpectedEncryptedState,
  wrongPassword,
  damaged,
  genericError,
  fileInUse,
  fileHasOtherLinks,
  fileWriteProtected,
  notEnoughSpace,
  fileChanged,
  thumbnailFailed,
  scriptMissing,
  keywordNotUpdated,
  backupFailed,
  severalPhotosFailed,
};

// The key a kind is recorded under ("AlreadyEncrypted", ...); empty for the run-level kinds.
QString VLTWorkflowErrorKey(VLTWorkflowErrorKind kind);

// The status a run that ends with this kind returns (-600, -1728, -43, -4960, 2345, ...).
std::int32_t VLTWorkflowErrorStatus(VLTWorkflowErrorKind kind);

// The error to show, texts localized; `recovery` replaces the table's recovery text when given
// (the photo list of the several-photos error).
VLTError VLTMakeWorkflowError(VLTWorkflowErrorKind kind, const QString& recovery = {});

// The kind a processing unit's or codec's result is recorded as.
VLTWorkflowErrorKind VLTWorkflowErrorKindOfResult(VLTResult result);

// The kind a photo transaction's failure is recorded as.
VLTWorkflowErrorKind VLTWorkflowErrorKindOfTransaction(const VLTTransactionOutcome& outcome);

// Writes a photo's recorded failure to the diagnostic log at level 0, so that a user who reports
// a problem has something to send: "[Encryption] <photo name>: <description>" ("[Decryption]"
// when decrypting), the description in English whatever the user's language. The photo is
// named, never its path.
void VLTLogRecordedFailure(VLTOperation operation, const QString& photoName, VLTWorkflowErrorKind kind);

// Tells the system log "An error has occured <code>": `code` is the failure's own code (the
// unit's result, or the errno of the file operation that failed), not a stand-in.
void VLTSyslogErrorOccurred(std::int32_t code);
