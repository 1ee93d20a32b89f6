/*
 * Both GIF entry points only check the path and password and return that result unchanged.
 */
#include "VLTCoreGIFProcessing.h"

#include "VLTCodecFile.h"

VLTResult VLTEncodeGIFFileAtPath(const char* path, const char* password) noexcept {
  return VLTCodecCheckArguments(path, password);
}

VLTResult VLTDecodeGIFFileAtPath(const char* path, const char* password) noexcept {
  return VLTCodecCheckArguments(path, password);
}
