#include "VLTThumbnailCache.h"

#include "VLTFolderPaths.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {

std::filesystem::path _VLTCacheFolder() {
  const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.startsWith(QLatin1Char('/'))) return cache.toStdString();
  const auto home = VLTHomeFolderPath();
  return home.empty() ? std::filesystem::path{} : home / ".cache";
}

}  // namespace

void VLTRemoveCachedThumbnails(const std::filesystem::path& file) noexcept {
  try {
    const auto folder = _VLTCacheFolder();
    if (folder.empty()) return;
    // The cache names a thumbnail by the MD5 of the file's URI, as file managers write it.
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(file).string())).toEncoded();
    const std::string name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex().toStdString() + ".png";
    const auto thumbnails = folder / "thumbnails";
    std::error_code ignored;
    for (const char* size : {"normal", "large", "x-large", "xx-large"})
      std::filesystem::remove(thumbnails / size / name, ignored);
    for (const auto& program : std::filesystem::directory_iterator(thumbnails / "fail", ignored))
      std::filesystem::remove(program.path() / name, ignored);
  } catch (...) {
    // A cache that cannot be cleaned is no reason to fail the photo.
  }
}
