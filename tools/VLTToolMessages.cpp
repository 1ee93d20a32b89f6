#include "VLTToolMessages.h"

#include "VLTToolInspectionText.h"
#include "VLTUniformType.h"
#include "VLTWorkflowErrors.h"

namespace {

VLTWorkflowErrorKind _VLTKindOfResult(VLTResult result) {
  switch (result) {
    case kVLTToolResultFileNotFound: return VLTWorkflowErrorKind::photoFileNotFound;
    case kVLTToolResultCannotIdentifyType: return VLTWorkflowErrorKind::canNotIdentifyPictureType;
    default: return VLTWorkflowErrorKindOfResult(result);
  }
}

}  // namespace

std::string VLTToolMessageForResult(VLTResult result, const std::string& detail) {
  const VLTWorkflowErrorKind kind = _VLTKindOfResult(result);
  // The generic words add nothing to a detail that says what went wrong.
  if (kind == VLTWorkflowErrorKind::genericError && !detail.empty()) return detail;
  std::string message = VLTMakeWorkflowError(kind).localizedDescription.toStdString();
  if (!detail.empty()) message += ": " + detail;
  return message;
}

std::string VLTToolTypeInWords(const std::string& type) {
  std::string words = VLTToolFormatName(type);
  if (words != type) return words;
  // The shared MIME database's comment ("plain text document", "GIF image") says it best;
  // "document" adds nothing after "not a picture file".
  words = VLTTypeCopyDescription(type);
  constexpr std::string_view document = " document";
  if (words.ends_with(document)) words.resize(words.size() - document.size());
  return words.empty() ? type : words;
}

std::string VLTToolMessageForUnsupportedType(const std::string& type) {
  const std::string words = VLTToolTypeInWords(type);
  if (!VLTTypeConformsTo(type, kVLTTypeImage)) {
    const bool known = type != kVLTTypeData && words != type && words != "unknown";
    return known ? "not a picture file (" + words + ")" : "not a picture file";
  }
  return VLTToolMessageForResult(kVLTResultUnsupportedType, words);
}
