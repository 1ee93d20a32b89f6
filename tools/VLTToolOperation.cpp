#include "VLTToolOperation.h"

#include "VLTCoreThumbnail.h"
#include "VLTFileLock.h"
#include "VLTFileServices.h"
#include "VLTPhotoTransaction.h"
#include "VLTThumbnailCache.h"
#include "VLTThumbnailSegments.h"
#include "VLTToolInspection.h"
#include "VLTToolInspectionText.h"
#include "VLTToolMessages.h"
#include "VLTToolReport.h"
#include "VLTToolWorkspace.h"
#include "VLTUniformType.h"
#include "VLTWorkingFolder.h"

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
  // The message is complete: a generic result with a detail is told by the detail alone.
  const _VLTFailure unsupported{kVLTResultGenericError, VLTToolMessageForUnsupportedType(inspection.type)};
  if (_VLTEncrypting(request)) {
    if (!inspection.isCodecType() && !VLTTypeConformsTo(inspection.type, kVLTTypeImage)) return unsupported;
    route = request.thumbnail ? _VLTRoute::Thumbnail : _VLTRoute::ProcessingUnit;
    if (request.thumbnail && !(inspection.width.value_or(0) > 0 && inspection.height.value_or(0) > 0))
      return {kVLTResultUnsupportedType, VLTToolTypeInWords(inspection.type) + " (no cover can be made for it)"};
    if (!request.thumbnail && !inspection.isCodecType()) return unsupported;
    if (inspection.sealed()) return {kVLTResultUnexpectedEncryptedState, "the file is already sealed"};
    return {};
  }
  if (inspection.place == VLTToolSealedPlace::Thumbnail) {
    route = _VLTRoute::Thumbnail;
    return {};
  }
  route = _VLTRoute::ProcessingUnit;
  if (!inspection.isCodecType()) return unsupported;
  if (!inspection.sealed()) {
    std::string detail = "the file is not sealed";
    if (!inspection.problem.empty()) detail += " (" + inspection.problem + ")";
    return {kVLTResultUnexpectedEncryptedState, detail};
  }
  return {};
}

// The tool's words for why a transaction (or a route that shares its checks) did not go through.
_VLTFailure _VLTFailureOfTransaction(const VLTTransactionOutcome& outcome, const VLTToolRequest& request) {
  const std::string doing = _VLTEncrypting(request) ? "sealed" : "unsealed";
  switch (outcome.problem) {
    case VLTTransactionProblem::none: return {};
    case VLTTransactionProblem::unit: return {outcome.result, {}};
    case VLTTransactionProblem::verification:
      return {kVLTResultGenericError, "the sealed copy did not give the file back exactly; the file was left as it was"};
    case VLTTransactionProblem::inUse: return {kVLTResultGenericError, "the file is being sealed or unsealed by another run"};
    case VLTTransactionProblem::otherLinks:
      return {kVLTResultGenericError, "the file has other hard links, which would keep the clear picture"};
    case VLTTransactionProblem::writeProtected: return {kVLTResultGenericError, "the file is not writable"};
    case VLTTransactionProblem::noSpace: return {kVLTResultGenericError, "not enough space on the disk"};
    case VLTTransactionProblem::changed: return {kVLTResultGenericError, "the file changed while it was being " + doing};
    case VLTTransactionProblem::cannotReplace: break;
  }
  return {kVLTResultGenericError, "the result cannot take its place: " + outcome.error.message()};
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

// The application's own transaction: the file is locked, processed into a working copy on its
// file system, a sealed copy is unsealed again and must give the file back byte for byte, and
// only then does the copy take the file's place, with the file's owner, permissions,
// attributes and times.
_VLTFailure _VLTRunTransaction(const fs::path& file, const VLTToolRequest& request, std::string& note,
                               std::optional<timespec> accessedBefore = std::nullopt) {
  VLTPhotoTransaction transaction(request.operation, request.password);
  if (const auto prepared = transaction.prepare(file, accessedBefore); !prepared.ok())
    return _VLTFailureOfTransaction(prepared, request);
  if (const auto committed = transaction.commit(); !committed.ok()) return _VLTFailureOfTransaction(committed, request);
  if (!transaction.ownersKept()) note = "its owner or group could not be kept";
  return {};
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
  std::string ignored;
  if (auto failure = _VLTRunTransaction(copy, request, ignored)) return failure;
  fs::permissions(copy, permissions, error);
  if (error) return {kVLTResultGenericError, error.message()};
  return {};
}

// The result takes the place of the file it was made from, which must not have changed since
// it was locked, and looks like it to everything but its content.
_VLTFailure _VLTReplaceWithResult(const fs::path& source, const VLTFileLock& lock, const fs::path& result,
                                  const VLTToolRequest& request, std::optional<timespec> accessedBefore,
                                  std::string& note) {
  if (!lock.unchangedAt(source)) return _VLTFailureOfTransaction({VLTTransactionProblem::changed, kVLTResultGenericError, {}}, request);
  const auto kept = VLTCopyFileAttributes(source, result, {}, accessedBefore.value_or(lock.status().st_atim));
  if (kept.error) return {kVLTResultGenericError, "the result cannot take its place: " + kept.error.message()};
  if (!kept.ownerKept) note = "its owner or group could not be kept";
  if (const auto error = VLTToolReplaceFile(source, result))
    return _VLTFailureOfTransaction({VLTTransactionProblem::cannotReplace, kVLTResultGenericError, error}, request);
  return {};
}

std::string _VLTDoneText(_VLTRoute route, const VLTToolRequest& request) {
  std::string text = _VLTEncrypting(request) ? "sealed" : "unsealed";
  if (route == _VLTRoute::Thumbnail) text += _VLTEncrypting(request) ? " as a thumbnail" : " thumbnail";
  if (request.output) text += " into " + VLTToolPrintablePath(*request.output);
  return text;
}

// In place: the transaction on the file itself. With --output, or for a thumbnail: the work
// is done on a copy in a working folder on the file system where the result goes, while the
// file is locked; the result then moves to the new name or replaces the file.
_VLTFailure _VLTRunRoute(_VLTRoute route, const fs::path& source, const VLTToolRequest& request,
                         std::optional<timespec> accessedBefore, std::string& note) {
  if (route == _VLTRoute::ProcessingUnit && !request.output)
    return _VLTRunTransaction(source, request, note, accessedBefore);
  std::error_code error;
  const auto lock = VLTFileLock::acquire(source, error);
  if (!lock) {
    if (error == std::errc::operation_would_block)
      return _VLTFailureOfTransaction({VLTTransactionProblem::inUse, kVLTResultGenericError, {}}, request);
    return {kVLTResultGenericError, error.message()};
  }
  if (!request.output) {
    const auto replaceable = VLTCheckReplaceable(source, lock->status(), request.operation);
    if (!replaceable.ok()) return _VLTFailureOfTransaction(replaceable, request);
  }
  const fs::path target = request.output ? *request.output : source;
  const auto folder = VLTWorkingFolder::createIn(VLTWorkingFolderPlaceFor(target), error);
  if (!folder)
    return {kVLTResultDestinationFailed,
            "no working folder for " + VLTToolPrintablePath(target) + ": " + error.message()};
  const fs::path result = folder->copyNameFor(source, "result");
  const _VLTFailure failure = route == _VLTRoute::Thumbnail ? _VLTRunThumbnailSealing(source, result, request)
                                                           : _VLTRunTransactionOnCopy(source, result, request);
  if (failure) return failure;
  if (!request.output) return _VLTReplaceWithResult(source, *lock, result, request, accessedBefore, note);
  if ((error = VLTToolMoveToNewFile(result, *request.output)))
    return {kVLTResultGenericError, "the result cannot take its place: " + error.message()};
  return {};
}

VLTToolOutcome _VLTProcessFile(const fs::path& file, const VLTToolRequest& request) {
  // Inspecting reads the file, which counts as an access: the result keeps the time before.
  const auto accessedBefore = VLTAccessTimeOf(file);
  const auto inspected = VLTToolInspectFile(file);
  if (const auto failure = _VLTFailureOfInspection(inspected)) return _VLTFailed(failure.result, failure.detail);
  _VLTRoute route = _VLTRoute::ProcessingUnit;
  if (const auto failure = _VLTChooseRoute(inspected.inspection, request, route))
    return _VLTFailed(failure.result, failure.detail);
  if (request.output && fs::exists(fs::symlink_status(*request.output)))
    return _VLTFailed(kVLTResultGenericError,
                      VLTToolPrintablePath(*request.output) + " already exists; it is never overwritten");

  // A symbolic link is followed: the file it names is the one that gets sealed.
  const fs::path source = fs::canonical(file);
  std::string note;
  if (const auto failure = _VLTRunRoute(route, source, request, accessedBefore, note))
    return _VLTFailed(failure.result, failure.detail);
  if (!request.output) {
    // File managers keep a small picture of each file they showed: it must not show the
    // hidden photo, nor the cover once the photo is back.
    VLTRemoveCachedThumbnails(file);
    VLTRemoveCachedThumbnails(source);
  }
  std::string text = _VLTDoneText(route, request);
  if (!note.empty()) text += " (" + note + ")";
  return {true, text};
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
