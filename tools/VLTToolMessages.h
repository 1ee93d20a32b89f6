// The words the tool reports a failed file with: the application's own, from the workflows'
// table of errors.
#pragma once

#include "VLTTypes.h"

#include <string>

// A file the tool could not find, and one whose type cannot be told (the application's -43
// and -4960).
inline constexpr VLTResult kVLTToolResultFileNotFound = -43;
inline constexpr VLTResult kVLTToolResultCannotIdentifyType = -4960;

// "Invalid password!", "Unsupported photo type", "Unexpected encrypted state", ... for a result
// code, followed by ": detail" when a detail is given; a generic error ("Generic error!") is
// told by its detail when it has one.
std::string VLTToolMessageForResult(VLTResult result, const std::string& detail = {});
