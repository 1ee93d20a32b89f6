/*
 * Joins the parent directory with stem, suffix and extension; an unknown operation or a path
 * without a file name yields nothing.
 */
#include "VLTCoreDefaultURL.h"

#include <string>

namespace {

const char* _VLTOperationSuffix(VLTOperation operation) noexcept {
  switch (operation) {
    case kVLTOperationEncrypt: return " Enc";
    case kVLTOperationDecrypt: return " Dec";
    case kVLTOperationInject: return " Inj";
    // A null suffix makes the caller return nothing.
    default: return nullptr;
  }
}

}  // namespace

std::optional<std::filesystem::path> VLTCreateDefaultURLForOperation(const std::filesystem::path& url,
                                                                     VLTOperation operation) noexcept {
  const char* suffix = _VLTOperationSuffix(operation);
  if (!suffix || !url.has_filename()) return std::nullopt;
  try {
    const std::filesystem::path name = url.filename();
    // For example, "/tmp/scan.png" decrypted gives stem "scan" and extension ".png", so the result
    // is "/tmp/scan Dec.png".
    std::string output = name.stem().string() + suffix + name.extension().string();
    return url.parent_path() / output;
  } catch (...) {
    return std::nullopt;
  }
}
