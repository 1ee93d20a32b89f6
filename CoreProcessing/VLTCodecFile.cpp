#include "VLTCodecFile.h"

VLTResult VLTOpenCodecFile(const char* path, const char* password,
                           std::optional<VLTInPlaceFile>& file) noexcept {
  if (!path || !*path) return kVLTResultInvalidPath;
  if (!password || !*password) return kVLTResultNoPassword;
  file = VLTInPlaceFile::open(path);
  return file ? kVLTResultOK : kVLTResultGenericError;
}
