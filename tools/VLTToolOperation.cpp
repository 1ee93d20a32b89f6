#include "VLTToolOperation.h"

#include "VLTCoreProcessingUnit.h"
#include "VLTCoreThumbnail.h"
#include "VLTFileServices.h"
#include "VLTThumbnailSegments.h"
#include "VLTToolInspection.h"
#include "VLTToolInspectionText.h"
#include "VLTToolMessages.h"
#include "VLTToolWorkspace.h"

#include <fstream>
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

VLTResult _VLTRunProcessingUnit(const fs::path& source, const fs::path& destination, const VLTToolRequest& request) {
  VLTAccessPointOwner sourcePoint(VLTAccessPointCreateAtURL(source, kVLTAccessPointSource, nullptr, false));
  if (!sourcePoint) return kVLTResultGenericError;
  const auto properties = VLTAccessPointCopyProperties(sourcePoint.get());
  VLTAccessPointOwner destinationPoint(VLTAccessPointCreateAtURL(
      destination, kVLTAccessPointDestination, properties ? &*properties : nullptr, false));
  if (!destinationPoint) return kVLTResultDestinationFailed;
  VLTProcessingUnitOwner unit(VLTProcessingUnitCreateWithAccessPointsAndType(
      sourcePoint.get(), destinationPoint.get(), request.operation, request.password));
  if (!unit) return kVLTResultGenericError;
  return VLTProcessingUnitDoOperation(unit.get());
}

std::optional<VLTData> _VLTReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  VLTData bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

_VLTFailure _VLTRunThumbnailSealing(const fs::path& source, const fs::path& destination,
                                    const VLTToolRequest& request) {
  if (const auto error = VLTCopyFile(source, destination))
    return {kVLTResultDestinationFailed, error.message()};
  if (_VLTEncrypting(request)) {
    if (VLTEncryptThumbnail(destination, request.password, request.hint) != kVLTResultOK)
      return {kVLTResultGenericError, "the thumbnail cannot be sealed"};
    return {};
  }
  // Unsealing leaves the file as it was when the password does not open it, and says nothing.
  const auto before = _VLTReadWhole(destination);
  if (!before || VLTDecryptThumbnail(destination, request.password) != kVLTResultOK)
    return {kVLTResultGenericError, "the thumbnail cannot be read"};
  const auto after = _VLTReadWhole(destination);
  if (!after) return {kVLTResultGenericError, "the thumbnail cannot be read"};
  if (*after != *before) return {};
  // Unchanged: a wrong password, unless the payload opens and only the write failed.
  if (VLTCreateVisibleFromCompressedAndEncryptedCF(VLTJoinThumbnailSegments(*before), request.password))
    return {kVLTResultGenericError, "the restored thumbnail cannot be written"};
  return {kVLTResultWrongPassword, {}};
}

// The codec writes the working copy, which takes the source's permission bits: a source the
// user may not write is worked on through a writable copy, and the result gets its bits back.
struct _VLTReadOnlySource {
  fs::path path;
  std::optional<fs::perms> permissions;
};

_VLTFailure _VLTPrepareSource(const fs::path& source, const fs::path& workspace, _VLTReadOnlySource& prepared) {
  prepared.path = source;
  if (::access(source.c_str(), W_OK) == 0) return {};
  std::error_code error;
  const fs::perms permissions = fs::status(source, error).permissions();
  if (error) return {kVLTResultGenericError, error.message()};
  prepared.path = workspace / "source";
  if ((error = VLTCopyFile(source, prepared.path))) return {kVLTResultDestinationFailed, error.message()};
  fs::permissions(prepared.path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
  if (error) return {kVLTResultDestinationFailed, error.message()};
  prepared.permissions = permissions;
  return {};
}

_VLTFailure _VLTRunRoute(_VLTRoute route, const fs::path& source, const fs::path& workspace,
                         const fs::path& result, const VLTToolRequest& request) {
  if (route == _VLTRoute::Thumbnail) return _VLTRunThumbnailSealing(source, result, request);
  _VLTReadOnlySource prepared;
  if (auto failure = _VLTPrepareSource(source, workspace, prepared)) return failure;
  if (const VLTResult outcome = _VLTRunProcessingUnit(prepared.path, result, request)) return {outcome, {}};
  std::error_code error;
  if (!fs::is_regular_file(result, error)) return {kVLTResultGenericError, "nothing was written"};
  if (prepared.permissions) fs::permissions(result, *prepared.permissions, error);
  if (error) return {kVLTResultGenericError, error.message()};
  return {};
}

// The result is a new file, made by whoever runs the tool; in the file's place it keeps the
// file's owner and group, so that sealing someone's photo as root leaves it theirs. Where the
// system does not allow the change, the result stays the runner's.
void _VLTKeepOwner(const fs::path& source, const fs::path& result) {
  struct stat status {};
  if (::stat(source.c_str(), &status) == 0) (void)::chown(result.c_str(), status.st_uid, status.st_gid);
}

std::string _VLTDoneText(_VLTRoute route, const VLTToolRequest& request) {
  std::string text = _VLTEncrypting(request) ? "sealed" : "unsealed";
  if (route == _VLTRoute::Thumbnail) text += _VLTEncrypting(request) ? " as a thumbnail" : " thumbnail";
  if (request.output) text += " into " + request.output->string();
  return text;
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
  const fs::path target = request.output ? *request.output : source;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code error;
  const auto workspace = VLTToolWorkspace::createIn(folder, error);
  if (!workspace)
    return _VLTFailed(kVLTResultDestinationFailed, "no working folder in " + folder.string() + ": " + error.message());

  const fs::path result = workspace->folder() / "result";
  if (const auto failure = _VLTRunRoute(route, source, workspace->folder(), result, request))
    return _VLTFailed(failure.result, failure.detail);
  if (!request.output) _VLTKeepOwner(source, result);
  error = request.output ? VLTToolMoveToNewFile(result, *request.output) : VLTToolReplaceFile(source, result);
  if (error) return _VLTFailed(kVLTResultGenericError, "the result cannot take its place: " + error.message());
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
