// One photo of a workflow processed as a whole: its original, its edited version and its
// thumbnails (face thumbnails included) are each sealed or restored into a working copy and
// checked, the backup is taken, and only then does everything take its place, all of it or
// none. Parts a stopped run left already in the state asked for (with this password) are kept
// as they are, so the next run finishes a half-done photo.
#pragma once

#include "VLTSecret.h"
#include "VLTTypes.h"
#include "VLTWorkflowErrors.h"

#include <QString>
#include <filesystem>
#include <optional>

class VLTBackupCopies;

struct VLTPhotoPaths {
  std::filesystem::path original;
  std::filesystem::path edited;     // empty when the photo has no edited version
  std::filesystem::path thumbnail;  // empty when the library has none
};

struct [[nodiscard]] VLTPhotoStepOutcome {
  std::optional<VLTWorkflowErrorKind> failure;  // nothing: every part is in the state asked for
  bool changed = false;                         // this run changed a file of the photo
  std::optional<VLTWorkflowErrorKind> warning;  // done, but a part could not be: still reported
};

// Seals (27) or restores (28) the photo. On failure nothing of the photo has changed.
VLTPhotoStepOutcome VLTProcessPhoto(VLTOperation operation, const VLTSecret& password, const QString& hint,
                                    const VLTPhotoPaths& paths, VLTBackupCopies& backups);
