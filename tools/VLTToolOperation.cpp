#include "VLTToolOperation.h"

#include "VLTCoreThumbnail.h"
#include "VLTFileServices.h"
#include "VLTPhotoTransaction.h"
#include "VLTThumbnailSegments.h"
#include "VLTToolInspection.h"
#include "VLTToolInspectionText.h"
#include "VLTToolMessages.h"
#include "VLTToolWorkspace.h"

#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

enum class _VLTRoute { ProcessingUnit, Thumbnail };

struct _VLTFailure {
  VLTResult result = kVLTResultOK;
  std::string detail;
  explicit operator bool() const noexcept { return result != kVLTResultOK; }
};

VLTToolOutcome _VLTFailed(VLTResult result, const std::string& detail) {
  return {false, VLTToolMessageForResult(result, detail)};
}

bool _VLTEncrypting(const VLTToolRequest& request) { return request.operation == kVLTOperationEncrypt; }

_VLTFailure _VLTFailureOfInspection(const VLTToolInspectResult& inspected) {
  switch (inspected.failure) {
    case VLTToolInspectFailure::Missing: return {kVLTToolResultFileNotFound, {}};
    case VLTToolInspectFailure::NotRegular: return {kVLTToolResultFileNotFound, "not a regular file"};
    case VLTToolInspectFailure::Unreadable: return {kVLTToolResultCannotIdentifyType, inspected.detail};
    case VLTToolInspectFailure::None: break;
  }
  return {};
}

// Which of the application's paths the file takes, or why it takes none.
_VLTFailure _VLTChooseRoute(const VLTToolInspection& inspection, const VLTToolRequest& request, _VLTRoute& route) {
  const std::string format = VLTToolFormatName(inspection.type);
  if (_VLTEncrypting(request)) {
    route = request.thumbnail ? _VLTRoute::Thumbnail : _VLTRoute::ProcessingUnit;
    if (request.thumbnail && !(inspection.width.value_or(0) > 0 && inspection.height.value_or(0) > 0))
      return {kVLTResultUnsupportedType, format + " is no picture a thumbnail cover can be made for"};
    if (!request.thumbnail && !inspection.isCodecType()) return {kVLTResultUnsupportedType, format};
    if (inspection.sealed()) return {kVLTResultUnexpectedEncryptedState, "the file is already sealed"};
    return {};
  }
  if (inspection.place == VLTToolSealedPlace::Thumbnail) {
    route = _VLTRoute::Thumbnail;
    return {};
  }
  route = _VLTRoute::ProcessingUnit;
  if (!inspection.isCodecType()) return {kVLTResultUnsupportedType, format};
  if (!inspection.sealed()) {
    std::string detail = "the file is not sealed";
    if (!inspection.problem.empty()) detail += " (" + inspection.problem + ")";
    return {kVLTResultUnexpectedEncryptedState, detail};
  }
  return {};
}

// Sealing a file in place swaps a new file in under its name: other names of the same file
// would go on showing the clear picture.
_VLTFailure _VLTCheckTarget(const fs::path& source, const VLTToolRequest& request) {
  std::error_code error;
  if (request.output) {
    if (fs::exists(fs::symlink_status(*request.output, error)))
      return {kVLTResultGenericError, request.output->string() + " already exists; it is never overwritten"};
    return {};
  }
  struct stat status {};
  if (_VLTEncrypting(request) && ::stat(source.c_str(), &status) == 0 && status.st_nlink > 1)
    return {kVLTResultGenericError, "the file has other hard links, which would keep the clear picture"};
  return {};
}

_VLTFailure _VLTRunThumbnailSealing(const fs::path& source, const fs::path& destination,
                                    const VLTToolRequest& request) {
  if (const auto error = VLTCopyFile(source, destination))
    return {kVLTResultDestinationFailed, error.message()};
  if (_VLTEncrypting(request)) {
    if (VLTEncryptThumbnail(destination, request.password.c_str(), request.hint) != kVLTResultOK)
      return {kVLTResultGenericError, "the thumbnail cannot be sealed"};
    return {};
  }
  // Unsealing leaves the file as it was when the password does not open it, and says nothing.
  const auto before = VLTReadFileContents(destination);
  if (!before || VLTDecryptThumbnail(destination, request.password.c_str()) != kVLTResultOK)
    return {kVLTResultGenericError, "the thumbnail cannot be read"};
  const auto after = VLTReadFileContents(destination);
  if (!after) return {kVLTResultGenericError, "the thumbnail cannot be read"};
  if (*after != *before) return {};
  // Unchanged: a wrong password, unless the payload opens and only the write failed.
  if (VLTCreateVisibleFromCompressedAndEncryptedCF(VLTJoinThumbnailSegments(*before), request.password.c_str()))
    return {kVLTResultGenericError, "the restored thumbnail cannot be written"};
  return {kVLTResultWrongPassword, {}};
}

// The application's own transaction: the file is processed into a temporary copy on its file
// system, a sealed copy is unsealed again and must give the file back byte for byte, and only
// then are the two exchanged. Where no system temporary folder shares the file's file system,
// the transaction keeps its copies in a private folder beside the file; one made for this run
// is removed again.
_VLTFailure _VLTRunTransaction(const fs::path& file, const VLTToolRequest& request) {
  const fs::path besideFile = file.parent_path() / ".Vaultshot Temporary";
  std::error_code error;
  const bool besideFileExisted = fs::exists(fs::symlink_status(besideFile, error));
  _VLTFailure failure;
  {
    VLTPhotoTransaction transaction(request.operation, request.password);
    if (const VLTResult result = transaction.prepare(file)) failure = {result, {}};
    else if (!transaction.commit())
      failure = {kVLTResultGenericError, "the result cannot take its place: " + transaction.exchangeError().message()};
  }
  if (!besideFileExisted) fs::remove(besideFile, error);  // only when empty
  return failure;
}

// The codec writes a copy that has the file's permission bits: a file only readable by its
// owner is worked on through a writable copy, which gets the file's bits back at the end.
_VLTFailure _VLTRunTransactionOnCopy(const fs::path& source, const fs::path& copy, const VLTToolRequest& request) {
  std::error_code error;
  const fs::perms permissions = fs::status(source, error).permissions();
  if (error) return {kVLTResultGenericError, error.message()};
  if ((error = VLTCopyFile(source, copy))) return {kVLTResultDestinationFailed, error.message()};
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
  if (error) return {kVLTResultDestinationFailed, error.message()};
  if (auto failure = _VLTRunTransaction(copy, request)) return failure;
  fs::permissions(copy, permissions, error);
  if (error) return {kVLTResultGenericError, error.message()};
  return {};
}

std::string _VLTDoneText(_VLTRoute route, const VLTToolRequest& request) {
  std::string text = _VLTEncrypting(request) ? "sealed" : "unsealed";
  if (route == _VLTRoute::Thumbnail) text += _VLTEncrypting(request) ? " as a thumbnail" : " thumbnail";
  if (request.output) text += " into " + request.output->string();
  return text;
}

// In place: the transaction on the file itself. With --output, or for a thumbnail: the work
// is done on a copy in a private folder beside where the result goes, which then moves there or
// is exchanged with the file.
_VLTFailure _VLTRunRoute(_VLTRoute route, const fs::path& source, const VLTToolRequest& request) {
  if (route == _VLTRoute::ProcessingUnit && !request.output) {
    if (::access(source.c_str(), W_OK) != 0) return {kVLTResultGenericError, "the file is not writable"};
    return _VLTRunTransaction(source, request);
  }
  const fs::path target = request.output ? *request.output : source;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code error;
  const auto workspace = VLTToolWorkspace::createIn(folder, error);
  if (!workspace)
    return {kVLTResultDestinationFailed, "no working folder in " + folder.string() + ": " + error.message()};
  // A fixed name: thumbnail sealing refuses its own scratch names ("working", "gray.jpg").
  const fs::path result = workspace->folder() / ("result" + source.extension().string());
  const _VLTFailure failure = route == _VLTRoute::Thumbnail ? _VLTRunThumbnailSealing(source, result, request)
                                                           : _VLTRunTransactionOnCopy(source, result, request);
  if (failure) return failure;
  error = request.output ? VLTToolMoveToNewFile(result, *request.output) : VLTToolReplaceFile(source, result);
  if (error) return {kVLTResultGenericError, "the result cannot take its place: " + error.message()};
  return {};
}

VLTToolOutcome _VLTProcessFile(const fs::path& file, const VLTToolRequest& request) {
  const auto inspected = VLTToolInspectFile(file);
  if (const auto failure = _VLTFailureOfInspection(inspected)) return _VLTFailed(failure.result, failure.detail);
  _VLTRoute route = _VLTRoute::ProcessingUnit;
  if (const auto failure = _VLTChooseRoute(inspected.inspection, request, route))
    return _VLTFailed(failure.result, failure.detail);

  // A symbolic link is followed: the file it names is the one that gets sealed.
  const fs::path source = fs::canonical(file);
  if (const auto failure = _VLTCheckTarget(source, request)) return _VLTFailed(failure.result, failure.detail);
  struct stat before {};
  const bool known = ::stat(source.c_str(), &before) == 0;
  if (const auto failure = _VLTRunRoute(route, source, request)) return _VLTFailed(failure.result, failure.detail);
  // The exchanged file is a new one, made by whoever runs the tool: it keeps the file's owner
  // and group, so that sealing someone's photo as root leaves it theirs.
  if (known && !request.output) (void)::chown(source.c_str(), before.st_uid, before.st_gid);
  return {true, _VLTDoneText(route, request)};
}

}  // namespace

VLTToolOutcome VLTToolProcessFile(const fs::path& file, const VLTToolRequest& request) noexcept {
  try {
    return _VLTProcessFile(file, request);
  } catch (const std::exception& exception) {  // a path that cannot be resolved, no memory
    return _VLTFailed(kVLTResultGenericError, exception.what());
  } catch (...) {
    return _VLTFailed(kVLTResultGenericError, {});
  }
}
