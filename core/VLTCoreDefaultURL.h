// The default name of an operation's output file: beside the input, its name without the
// extension followed by " Enc", " Dec" or " Inj" and the extension again
// (IMG_0001.JPG gives "IMG_0001 Enc.JPG"; x.y.tif gives "x.y Enc.tif": only the last extension
// counts). A name without extension gets the word alone ("notes" gives "notes Enc"); a name that
// begins with its only dot has no extension (".hidden" gives ".hidden Enc").
#pragma once

#include "VLTTypes.h"

#include <filesystem>
#include <optional>

// Nothing for a path without a file name or an operation other than 27, 28 and 29.
std::optional<std::filesystem::path> VLTCreateDefaultURLForOperation(const std::filesystem::path& url,
                                                                     VLTOperation operation) noexcept;
