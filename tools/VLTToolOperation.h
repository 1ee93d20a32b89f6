// Sealing or unsealing one file the way the application does: JPEG, PNG and TIFF files through
// the processing unit (a working copy that the codec rewrites and flushes), thumbnails through
// thumbnail sealing; the result then takes the file's place in one atomic exchange, or goes to
// a new file with --output. A file that fails is left exactly as it was.
#pragma once

#include "VLTTypes.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

struct VLTToolRequest {
  VLTOperation operation = kVLTOperationEncrypt;  // or kVLTOperationDecrypt
  const char* password = nullptr;                 // NUL-terminated UTF-8, not empty
  bool thumbnail = false;                         // encrypt as a thumbnail cover
  QString hint;                                   // shown on the cover
  std::optional<std::filesystem::path> output;    // a new file instead of the input's place
};

struct VLTToolOutcome {
  bool succeeded = false;
  std::string text;  // what was done ("sealed"), or why not ("Invalid password!")
};

VLTToolOutcome VLTToolProcessFile(const std::filesystem::path& file, const VLTToolRequest& request) noexcept;
