// The words the tool reports a failed file with: the application's own where it has them.
#pragma once

#include "VLTTypes.h"

#include <string>

// A file the tool could not find, and one whose type cannot be told (the application's -43
// and -4960).
inline constexpr VLTResult kVLTToolResultFileNotFound = -43;
inline constexpr VLTResult kVLTToolResultCannotIdentifyType = -4960;

// "Invalid password!", "Unsupported photo type", "Unexpected encrypted state", ... for a result
// code, followed by ": detail" when a detail is given; a generic error is told by its detail.
std::string VLTToolMessageForResult(VLTResult result, const std::string& detail = {});
