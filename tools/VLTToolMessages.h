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

// A type (a uniform type identifier) in words: "JPEG", "GIF image", "plain text".
std::string VLTToolTypeInWords(const std::string& type);

// Why a file of `type` (a uniform type identifier) is not worked on, in plain words: "not a
// picture file (plain text)" for what is no picture at all, "Unsupported photo type: GIF image"
// for a picture of a type the tool cannot seal.
std::string VLTToolMessageForUnsupportedType(const std::string& type);
