/*
 * Makes the destination a copy of the source, runs the codec on the copy's absolute path, then
 * flushes it. Once the copy exists, _VLTCopyGuard deletes it on every early return, and keep() is
 * reached only after the codec and the flush have both succeeded.
 */
#include "VLTCoreCodecPath.h"

#include "VLTFileServices.h"
#include "VLTFinderInfo.h"

namespace {

// Removes the destination copy unless the run succeeded.
class _VLTCopyGuard {
 public:
  // The guard holds only a reference, so the path must outlive it; here it is the caller's
  // destination.
  explicit _VLTCopyGuard(const std::filesystem::path& path) noexcept : _path(path) {}
  _VLTCopyGuard(const _VLTCopyGuard&) = delete;
  _VLTCopyGuard& operator=(const _VLTCopyGuard&) = delete;
  ~_VLTCopyGuard() {
    // A deletion error is ignored, since a destructor has no way to report it.
    if (!_kept) (void)VLTDeleteFile(_path);
  }
  void keep() noexcept { _kept = true; }

 private:
  const std::filesystem::path& _path;
  bool _kept = false;
};

}  // namespace

std::error_code _VLTPrepareDestinationAsSourceCopy(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination) noexcept {
  std::error_code error;
  // Deleting the destination must never delete the source.
  if (std::filesystem::equivalent(source, destination, error)) {
    return std::make_error_code(std::errc::file_exists);
  }
  // symlink_status checks the link itself, so a dangling link at the destination also counts as
  // present and is deleted before the copy.
  if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
    if (auto deleted = VLTDeleteFile(destination)) return deleted;
  }
  if (auto copied = VLTCopyFile(source, destination)) return copied;
  return VLTClearCustomIconFlag(destination);
}

VLTResult VLTRunCodecPath(const std::filesystem::path& source, const std::filesystem::path& destination,
                          VLTCodecFunction codec, const char* password) noexcept {
  if (const auto error = _VLTPrepareDestinationAsSourceCopy(source, destination)) {
    // A copy that was made but could not be completed is not left behind either.
    if (error != std::errc::file_exists) (void)VLTDeleteFile(destination);
    return kVLTResultDestinationFailed;
  }
  _VLTCopyGuard guard(destination);
  std::error_code error;
  std::filesystem::path absolute;
  try {
    absolute = std::filesystem::absolute(destination, error);
  } catch (...) {
    return kVLTResultInvalidPath;
  }
  if (error || absolute.empty()) return kVLTResultInvalidPath;
  // A nonzero codec result is passed on unchanged, and the guard removes the copy.
  if (const VLTResult result = codec(absolute.c_str(), password)) return result;
  // VLTSyncFile reports failure as a nonzero error code.
  if (VLTSyncFile(absolute)) return kVLTResultGenericError;
  guard.keep();
  return kVLTResultOK;
}
