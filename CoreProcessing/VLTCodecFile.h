// The opening every codec function shares: the path is checked first, then the password, then
// the file is opened for reading and writing in place and read whole.
#pragma once

#include "VLTFileAccess.h"
#include "VLTTypes.h"

#include <optional>

// The argument checks alone, in their order: the path (2350), then the password (2351). For a
// codec that logs between the checks and the opening.
VLTResult VLTCodecCheckArguments(const char* path, const char* password) noexcept;

// kVLTResultOK with `file` set, or 2350 (path), 2351 (password), 2348 (cannot open or read).
VLTResult VLTOpenCodecFile(const char* path, const char* password,
                           std::optional<VLTInPlaceFile>& file) noexcept;
