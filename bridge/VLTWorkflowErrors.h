// The errors the encrypt and decrypt workflows report, by kind: the keys of the per-run error
// record, and the error (domain, code, texts) and status each one gives.
#pragma once

#include "VLTError.h"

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
  genericError,
  severalPhotosFailed,
};

// The key a kind is recorded under ("AlreadyEncrypted", ...); empty for the run-level kinds.
QString VLTWorkflowErrorKey(VLTWorkflowErrorKind kind);

// The status a run that ends with this kind returns (-600, -1728, -43, -4960, 2345, ...).
std::int32_t VLTWorkflowErrorStatus(VLTWorkflowErrorKind kind);

// The error to show, texts localized; `recovery` replaces the table's recovery text when given
// (the photo list of the several-photos error).
VLTError VLTMakeWorkflowError(VLTWorkflowErrorKind kind, const QString& recovery = {});
