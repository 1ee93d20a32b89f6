// Sealing or unsealing one file the way the application does: JPEG, PNG and TIFF files through
// its photo transaction (the processing unit on a temporary copy, a sealed copy verified by
// unsealing it again, then one atomic exchange), thumbnails through thumbnail sealing on a copy
// beside the file that is then exchanged with it. With --output the result goes to a new file
// instead. A file that fails is left exactly as it was.
#pragma once

#include "VLTSecret.h"
#include "VLTTypes.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

struct VLTToolRequest {
  VLTOperation operation = kVLTOperationEncrypt;  // or kVLTOperationDecrypt
  VLTSecret password;                             // not empty
  bool thumbnail = false;                         // encrypt as a thumbnail cover
  QString hint;                                   // shown on the cover
  std::optional<std::filesystem::path> output;    // a new file instead of the input's place
};

struct VLTToolOutcome {
  bool succeeded = false;
  std::string text;  // what was done ("sealed"), or why not ("Invalid password!")
};

VLTToolOutcome VLTToolProcessFile(const std::filesystem::path& file, const VLTToolRequest& request) noexcept;
