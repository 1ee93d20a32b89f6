/*
 * Rotates a photo's shown image a quarter turn and stores the result as the edited version under
 * Modified/. It then points the catalogue at that file and rewrites the thumbnail.
 */
#include "IPPhotoEditor.h"

#include "IPThumbnails.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

namespace {

QString _modifiedPathFor(const QDir& libraryFolder, const QString& originalPath) {
  const QString relative = libraryFolder.relativeFilePath(originalPath);
  // Drops the first path segment: Originals/trip/a.jpg becomes trip/a.jpg, which is stored as
  // Modified/trip/a.jpg.
  const QString underOriginals = relative.section(QLatin1Char('/'), 1);
  return libraryFolder.filePath(QStringLiteral("Modified/") + underOriginals);
}

}  // namespace

bool IPRotatePhoto(const QDir& libraryFolder, IPCatalogue& catalogue, int photoId,
                   QString* error) {
  const std::optional<IPPhoto> photo = catalogue.photo(photoId);
  if (!photo) {
    *error = QStringLiteral("no photo with id %1").arg(photoId);
    return false;
  }
  QImageReader reader(photo->imagePath);
  reader.setAutoTransform(true);
  // Read before decoding so the edit is saved in the same format; an unknown format is passed as
  // null.
  const QByteArray format = reader.format();
  const QImage image = reader.read();
  if (image.isNull()) {
    *error = QStringLiteral("cannot read %1: %2").arg(photo->imagePath, reader.errorString());
    return false;
  }
  const QImage rotated = image.transformed(QTransform().rotate(90));
  const QString modified = _modifiedPathFor(libraryFolder, photo->originalPath);
  const bool existedBefore = QFileInfo::exists(modified);
  if (!IPSaveImage(rotated, modified, format.isEmpty() ? nullptr : format.constData(), error))
    return false;
  // After the first rotation imagePath already is the modified file, so the catalogue is not
  // touched again. A file this call created is removed if the update fails.
  if (photo->imagePath != modified && !catalogue.setImagePath(photoId, modified)) {
    *error = QStringLiteral("cannot update the catalogue: %1").arg(catalogue.lastError());
    if (!existedBefore) QFile::remove(modified);
    return false;
  }
  return IPWriteThumbnail(rotated, photo->thumbnailPath, error);
}
