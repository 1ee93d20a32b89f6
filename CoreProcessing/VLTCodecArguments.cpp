/*
 * Rejects a null or empty path first, then a null or empty password.
 */
#include "VLTCodecArguments.h"

VLTResult VLTCodecCheckArguments(const char* path, const char* password) noexcept {
  if (!path || !*path) return kVLTResultInvalidPath;
  if (!password || !*password) return kVLTResultNoPassword;
  return kVLTResultOK;
}
