// Which codec, if any, seals or unseals a file of a given type. Types are compared as exact
// strings. A NEF file is sealed by its codec but unsealed through the bitmap path; every type
// without a row goes through the bitmap path both ways.
#pragma once

#include "VLTTypes.h"

#include <optional>
#include <string_view>

using VLTCodecFunction = VLTResult (*)(const char* path, const char* password) noexcept;

struct VLTCodecRoute {
  VLTCodecFunction codec = nullptr;
  bool reloadsResult = false;  // the restored file's images become the processed images
};

// The codec for `type` and `operation` (encrypt or decrypt); nothing for the bitmap path.
std::optional<VLTCodecRoute> VLTCodecRouteForType(std::string_view type, VLTOperation operation) noexcept;

// Whether injected images are written with the source's per-image properties: not for PNG
// and TIFF sources.
bool VLTInjectWritesImageProperties(std::string_view type) noexcept;
