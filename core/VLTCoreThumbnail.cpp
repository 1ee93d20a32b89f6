#include "VLTCoreThumbnail.h"

#include "VLTCoreCoverImage.h"
#include "VLTCoreMainProcessing.h"
#include "VLTFileServices.h"
#include "VLTImageDestination.h"
#include "VLTImageSource.h"
#include "VLTQImageConversion.h"
#include "VLTThumbnailSegments.h"
#include "VLTUniformType.h"

#include <new>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The scratch files beside the thumbnail; removed, if there, when the call ends.
class ThumbnailScratch {
 public:
  explicit ThumbnailScratch(const fs::path& thumbnail)
      : working(thumbnail.parent_path() / "working"), gray(thumbnail.parent_path() / "gray.jpg") {
    _remove();  // stale files of an earlier run
  }
  ~ThumbnailScratch() { _remove(); }
  ThumbnailScratch(const ThumbnailScratch&) = delete;
  ThumbnailScratch& operator=(const ThumbnailScratch&) = delete;

  const fs::path working;
  const fs::path gray;

 private:
  void _remove() noexcept {
    VLTDeleteFile(working);
    VLTDeleteFile(gray);
  }
};

// The pixel size of the first image, when both are positive.
std::optional<std::pair<std::int64_t, std::int64_t>> _VLTPixelSize(const fs::path& image) {
  const auto source = VLTImageSource::createWithPath(image);
  if (!source) return std::nullopt;
  const auto properties = source->copyPropertiesAtIndex(0);
  if (!properties) return std::nullopt;
  const auto width = VLTPropertyInteger(*properties, kVLTPropertyPixelWidth).value_or(0);
  const auto height = VLTPropertyInteger(*properties, kVLTPropertyPixelHeight).value_or(0);
  if (width <= 0 || height <= 0) return std::nullopt;
  return std::pair{width, height};
}

bool _VLTWriteCover(const fs::path& gray, std::int64_t width, std::int64_t height, const QString& hint) {
  const auto cover = VLTImageCreateFromQImage(
      VLTCoreCreateCoverImage(static_cast<double>(width), static_cast<double>(height), hint)
          .convertToFormat(QImage::Format_RGB888));
  auto destination = VLTImageDestination::createWithPath(gray, kVLTTypeJPEG, 1);
  return cover && destination && destination->addImage(std::move(*cover)) && destination->finalize();
}

// A thumbnail that bears a scratch file's name would be deleted as a stale scratch file.
bool _VLTIsUsableThumbnail(const fs::path& thumbnail) {
  const auto name = thumbnail.filename();
  return fs::is_regular_file(thumbnail) && name != "working" && name != "gray.jpg";
}

std::optional<VLTData> _VLTSealed(const fs::path& thumbnail, const char* password, const QString& hint,
                                  ThumbnailScratch& scratch) {
  // Read in place, never copied: a clear copy beside the thumbnail could outlive a crash.
  const auto size = _VLTPixelSize(thumbnail);
  if (!size) return std::nullopt;
  const auto plain = VLTReadFileContents(thumbnail);
  if (!plain) return std::nullopt;
  // Sealing a sealed thumbnail would hide its cover, not the picture: decrypting would give the
  // cover back and the picture would stay sealed inside it.
  if (VLTPayloadHasMagic(VLTJoinThumbnailSegments(*plain))) return std::nullopt;
  const auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(*plain, password, 1);
  if (!payload) return std::nullopt;
  if (!_VLTWriteCover(scratch.gray, size->first, size->second, hint)) return std::nullopt;
  const auto cover = VLTReadFileContents(scratch.gray);
  if (!cover) return std::nullopt;
  return VLTInsertThumbnailSegments(*cover, *payload);
}

std::optional<VLTData> _VLTOpened(const fs::path& thumbnail, const char* password) {
  const auto sealed = VLTReadFileContents(thumbnail);
  if (!sealed) return std::nullopt;
  return VLTCreateVisibleFromCompressedAndEncryptedCF(VLTJoinThumbnailSegments(*sealed), password);
}

VLTResult _VLTEncrypt(const fs::path& thumbnail, const char* password, const QString& hint) {
  if (!_VLTIsUsableThumbnail(thumbnail)) return kVLTResultGenericError;
  ThumbnailScratch scratch(thumbnail);
  const auto sealed = _VLTSealed(thumbnail, password, hint, scratch);
  if (!sealed) return kVLTResultGenericError;
  // "gray.jpg" takes the sealed bytes and is renamed over the thumbnail.
  return VLTReplaceFileContents(thumbnail, *sealed, scratch.gray) ? kVLTResultGenericError : kVLTResultOK;
}

VLTResult _VLTDecrypt(const fs::path& thumbnail, const char* password) {
  if (!_VLTIsUsableThumbnail(thumbnail)) return kVLTResultGenericError;
  ThumbnailScratch scratch(thumbnail);
  const auto plain = _VLTOpened(thumbnail, password);
  // A wrong password, or no sealed segments: the thumbnail stays as it is.
  if (plain) VLTReplaceFileContents(thumbnail, *plain, scratch.working);
  return kVLTResultOK;
}

}  // namespace

VLTResult VLTEncryptThumbnail(const fs::path& thumbnail, const char* password,
                              const QString& hint) noexcept {
  if (!password || !*password) return kVLTResultGenericError;
  try {
    return _VLTEncrypt(thumbnail, password, hint);
  } catch (...) {  // allocation, or a path that cannot be formed
    return kVLTResultGenericError;
  }
}

VLTResult VLTDecryptThumbnail(const fs::path& thumbnail, const char* password) noexcept {
  try {
    return _VLTDecrypt(thumbnail, password);
  } catch (...) {
    return kVLTResultGenericError;
  }
}

std::optional<bool> VLTThumbnailIsSealed(const fs::path& thumbnail) noexcept {
  try {
    const auto bytes = VLTReadFileContents(thumbnail);
    if (!bytes) return std::nullopt;
    return VLTPayloadHasMagic(VLTJoinThumbnailSegments(*bytes));
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<VLTData> VLTCreateSealedThumbnail(const fs::path& thumbnail, const char* password,
                                                const QString& hint) noexcept {
  if (!password || !*password) return std::nullopt;
  try {
    if (!_VLTIsUsableThumbnail(thumbnail)) return std::nullopt;
    ThumbnailScratch scratch(thumbnail);
    return _VLTSealed(thumbnail, password, hint, scratch);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<VLTData> VLTCreateOpenedThumbnail(const fs::path& thumbnail, const char* password) noexcept {
  try {
    return _VLTOpened(thumbnail, password);
  } catch (...) {
    return std::nullopt;
  }
}
