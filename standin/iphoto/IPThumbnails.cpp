/*
 * Writes thumbnail files. IPSaveImage is the one writer: it creates the folder and saves through
 * QSaveFile, so a failed write leaves any existing file as it was. The photo and face writers
 * scale into a square bound, convert to RGB32 and save as JPEG at quality 90. Face files take
 * their names from the photo thumbnail path, so they sit beside it.
 */
#include "IPThumbnails.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool IPSaveImage(const QImage& image, const QString& path, const char* format, QString* error) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    *error = QStringLiteral("cannot create the folder of %1").arg(path);
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, format, 90) || !file.commit()) {
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

bool IPWriteThumbnail(const QImage& image, const QString& path, QString* error) {
  const QImage thumbnail =
      image.scaled(kIPThumbnailSide, kIPThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB32);
  return IPSaveImage(thumbnail, path, "JPEG", error);
}

QString IPFaceThumbnailPath(const QString& thumbnailPath, int index) {
  const QFileInfo thumbnail(thumbnailPath);
  // For Data/a.b.jpg and index 2 this gives Data/a.b_face2.jpg, because completeBaseName keeps
  // everything but the last suffix.
  return thumbnail.dir().filePath(QStringLiteral("%1_face%2.%3")
                                      .arg(thumbnail.completeBaseName())
                                      .arg(index)
                                      .arg(thumbnail.suffix()));
}

bool IPWriteFaceThumbnails(const QImage& image, const QList<QRect>& faces,
                           const QString& thumbnailPath, QString* error) {
  for (qsizetype index = 0; index < faces.size(); ++index) {
    const QImage face = image.copy(faces[index])
                            .scaled(kIPFaceThumbnailSide, kIPFaceThumbnailSide,
                                    Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
    // Stops at the first failed face; the face files written before it stay on disk.
    if (!IPSaveImage(face, IPFaceThumbnailPath(thumbnailPath, int(index)), "JPEG", error))
      return false;
  }
  return true;
}
