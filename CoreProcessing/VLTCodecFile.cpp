/*
 * Shares the argument checks and the in-place open that codecs start with.
 */
#include "VLTCodecFile.h"

VLTResult VLTCodecCheckArguments(const char* path, const char* password) noexcept {
  if (!path || !*path) return kVLTResultInvalidPath;
  if (!password || !*password) return kVLTResultNoPassword;
  return kVLTResultOK;
}

VLTResult VLTOpenCodecFile(const char* path, const char* password,
                           std::optional<VLTInPlaceFile>& file) noexcept {
  // A non-zero result is a refusal, returned as it is, so argument errors come before any attempt
  // to open.
  if (const VLTResult refused = VLTCodecCheckArguments(path, password)) return refused;
  file = VLTInPlaceFile::open(path);
  // Every failure to open or read maps to the generic error.
  return file ? kVLTResultOK : kVLTResultGenericError;
}
