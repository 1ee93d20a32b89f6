/*
 * Builds a photo library for the torture trials. Distinct pictures are generated and saved in
 * rotating formats to a temporary folder, then imported into a new IPLibrary. Some photos are
 * rotated or given face thumbnails, an album and a keyword are added, and the resulting file paths
 * of each photo are gathered. Any failed step returns nothing.
 */
#include "VLTTortureLibrary.h"

#include "IPLibrary.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTemporaryDir>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr QSize kPictureSize(160, 120);
const char* const kFormats[][2] = {{"jpg", "JPEG"}, {"png", "PNG"}, {"tif", "TIFF"}};

// A picture with some structure and some noise, so that each file is distinct and compresses
// like a photo rather than like a flat colour.
QImage _picture(int index) {
  QImage image(kPictureSize, QImage::Format_RGB888);
  // Seeding with the index makes each picture repeatable and different from the others; for
  // example, at index 0 the pixel at (10, 0) has red 30.
  std::mt19937 noise(static_cast<std::uint32_t>(index));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixelColor(x, y, QColor((x * 3 + index * 29) % 256, (y * 2 + index * 53) % 256,
                                       static_cast<int>(noise() % 64) + (index * 17) % 192));
  QPainter painter(&image);
  painter.setBrush(QColor(240, 200, 160));
  painter.drawEllipse(QRect(30, 30, 50, 50));
  return image;
}

fs::path _path(const QString& text) { return text.toStdString(); }

std::vector<fs::path> _faceThumbnails(const fs::path& thumbnail) {
  std::vector<fs::path> faces;
  for (int i = 0;; ++i) {
    const fs::path face = thumbnail.parent_path() /
                          (thumbnail.stem().string() + "_face" + std::to_string(i) + thumbnail.extension().string());
    // Probes name_face0.ext, name_face1.ext and so on, stopping at the first gap; a thumbnail
    // 12.jpg yields 12_face0.jpg first.
    if (!fs::exists(face)) return faces;
    faces.push_back(face);
  }
}

}  // namespace

std::vector<fs::path> VLTTorturePhoto::files() const {
  // Ordered as original, edited if any, thumbnail, then faces.
  std::vector<fs::path> all{original};
  if (!edited.empty()) all.push_back(edited);
  all.push_back(thumbnail);
  all.insert(all.end(), faces.begin(), faces.end());
  return all;
}

std::optional<VLTTortureLibrary> VLTCreateTortureLibrary(const QString& parent, int photoCount) {
  QString error;
  auto library = IPLibrary::createNew(parent, &error);
  // The source pictures live here only until the function returns.
  QTemporaryDir pictures;
  if (!library || !pictures.isValid()) return std::nullopt;
  QStringList files;
  for (int i = 0; i < photoCount; ++i) {
    const auto& format = kFormats[i % 3];
    const QString file = QDir(pictures.path()).filePath(QStringLiteral("Photo%1.%2").arg(i).arg(QLatin1String(format[0])));
    if (!_picture(i).save(file, format[1], 90)) return std::nullopt;
    files.append(file);
  }
  QStringList errors;
  const QList<int> ids = library->importFiles(files, &errors);
  if (ids.size() != photoCount) return std::nullopt;
  // With these rules, indices 1, 5 and 9 are rotated, and 2, 7, 12 and 17 get faces, with the odd
  // ones (7 and 17) getting two.
  for (int i = 0; i < photoCount; ++i) {
    // Every fourth photo edited, every fifth with one or two faces.
    if (i % 4 == 1 && !library->rotatePhoto(ids[i])) return std::nullopt;
    if (i % 5 == 2) {
      QList<QRect> faces{QRect(10, 10, 40, 40)};
      if (i % 2) faces.append(QRect(90, 40, 50, 50));
      if (!library->writeFaceThumbnails(ids[i], faces)) return std::nullopt;
    }
  }
  VLTTortureLibrary made;
  made.albumId = library->createAlbum(QStringLiteral("Everything"), ids);
  // An album id of 0 is treated as failure.
  if (made.albumId == 0 || !library->defineKeyword(QStringLiteral("Vaultshot"))) return std::nullopt;
  made.folder = _path(library->folder().absolutePath());
  for (const int id : ids) {
    const auto photo = library->catalogue().photo(id);
    if (!photo) return std::nullopt;
    VLTTorturePhoto files{id, _path(photo->originalPath), {}, _path(photo->thumbnailPath), {}};
    // An edited path is recorded only when the library keeps a separate image file for the photo.
    if (photo->imagePath != photo->originalPath) files.edited = _path(photo->imagePath);
    files.faces = _faceThumbnails(files.thumbnail);
    made.photos.push_back(std::move(files));
  }
  return made;
}
