// The argument checks every format codec makes first, in this order: the path (2350), then the
// password (2351). Opening the file comes after, so a codec can log in between.
#pragma once

#include "VLTTypes.h"

VLTResult VLTCodecCheckArguments(const char* path, const char* password) noexcept;
