#include "VLTToolMessages.h"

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
