#include "VLTToolMessages.h"

namespace {

const char* _VLTWordsForResult(VLTResult result) {
  switch (result) {
    case kVLTResultWrongPassword: return "Invalid password!";
    case kVLTResultUnsupportedType: return "Unsupported photo type";
    case kVLTResultUnexpectedEncryptedState: return "Unexpected encrypted state";
    case kVLTResultDestinationFailed: return "The working copy cannot be made";
    case kVLTResultInvalidPath: return "Invalid path";
    case kVLTResultNoPassword: return "No password";
    case kVLTToolResultFileNotFound: return "Photo file not found";
    case kVLTToolResultCannotIdentifyType: return "Can not identify picture type";
    default: return "Generic error!";
  }
}

}  // namespace

std::string VLTToolMessageForResult(VLTResult result, const std::string& detail) {
  // The generic words add nothing to a detail that says what went wrong.
  if (result == kVLTResultGenericError && !detail.empty()) return detail;
  std::string message = _VLTWordsForResult(result);
  if (!detail.empty()) message += ": " + detail;
  return message;
}
