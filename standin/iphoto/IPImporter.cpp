/*
 * Imports picture files as one roll. Each file is decoded first; the roll number is taken from the
 * catalogue only at the first file that decodes, and names the folders Originals/<year>/Roll <n>
 * and Data/<year>/Roll <n>. Each picture is copied in under a free name, given a JPEG thumbnail
 * from the decoded image and added to the catalogue. A step that fails removes the files it made
 * for that picture.
 */
#include "IPImporter.h"

#include "IPThumbnails.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Reads the whole picture; a file Qt cannot decode is not a picture for the library.
std::optional<QImage> _readPicture(const QString& file, QString* error) {
  if (!QFileInfo(file).isFile()) {
    *error = QStringLiteral("%1: no such file").arg(file);
    return std::nullopt;
  }
  QImageReader reader(file);
  // Applies the orientation stored in the image, so the thumbnail is upright.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    *error = QStringLiteral("%1 is not a picture (%2); nothing was imported")
                 .arg(file, reader.errorString());
    return std::nullopt;
  }
  return image;
}

}  // namespace

IPImporter::IPImporter(const QDir& libraryFolder, IPCatalogue& catalogue)
    : _libraryFolder(libraryFolder), _catalogue(catalogue) {}

QList<int> IPImporter::importFiles(const QStringList& files, QStringList* errors) {
  QList<int> ids;
  QString roll;  // taken with the first good picture, so refused files change nothing
  for (const QString& file : files) {
    QString error;
    const std::optional<QImage> image = _readPicture(file, &error);
    // For [notes.txt, a.jpg, b.jpg] the text file is refused without using a number, and both
    // pictures land in the same roll.
    if (image && roll.isEmpty()) {
      const int rollNumber = _catalogue.takeNextRollNumber();
      // A catalogue that cannot hand out a roll stops the whole import and answers the ids
      // gathered so far.
      if (rollNumber == 0) {
        errors->append(QStringLiteral("cannot update the catalogue: %1").arg(_catalogue.lastError()));
        return ids;
      }
      roll = QStringLiteral("%1/Roll %2").arg(QDate::currentDate().year()).arg(rollNumber);
    }
    const std::optional<int> id = image ? _importOne(file, *image, roll, &error) : std::nullopt;
    if (id)
      ids.append(*id);
    else
      errors->append(error);
  }
  return ids;
}

QString IPImporter::_freeName(const QString& folder, const QString& fileName) const {
  const QFileInfo info(fileName);
  QString candidate = fileName;
  for (int n = 2; QFileInfo::exists(QDir(folder).filePath(candidate)); ++n)
    candidate = QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
  return candidate;
}

std::optional<int> IPImporter::_importOne(const QString& file, const QImage& image,
                                          const QString& roll, QString* error) {
  const QString originalFolder = _libraryFolder.filePath(QStringLiteral("Originals/") + roll);
  const QString dataFolder = _libraryFolder.filePath(QStringLiteral("Data/") + roll);
  // mkpath creates any missing parent folders and also succeeds when the folder already exists.
  if (!QDir().mkpath(originalFolder) || !QDir().mkpath(dataFolder)) {
    *error = QStringLiteral("cannot create the roll folders for %1").arg(file);
    return std::nullopt;
  }
  const QString fileName = _freeName(originalFolder, QFileInfo(file).fileName());
  const QString original = QDir(originalFolder).filePath(fileName);
  // "a.jpg" and "a.png" of one roll each get their own thumbnail.
  const QString thumbnail = QDir(dataFolder).filePath(
      _freeName(dataFolder, QFileInfo(fileName).completeBaseName() + QStringLiteral(".jpg")));

  // Copy under a temporary name first, so a half-copied file never carries the real name.
  const QString partial = original + QStringLiteral(".importing");
  // A leftover partial copy is removed first, since QFile::copy does not overwrite an existing
  // file.
  QFile::remove(partial);
  if (!QFile::copy(file, partial) || !QFile::rename(partial, original)) {
    QFile::remove(partial);
    *error = QStringLiteral("cannot copy %1 into the library").arg(file);
    return std::nullopt;
  }
  IPPhoto photo;
  photo.name = QFileInfo(file).completeBaseName();
  photo.originalPath = original;
  photo.imagePath = original;
  photo.thumbnailPath = thumbnail;
  // The thumbnail is made from the already decoded image, not by reading the copy again.
  const bool thumbnailWritten = IPWriteThumbnail(image, thumbnail, error);
  const int id = thumbnailWritten ? _catalogue.addPhoto(photo) : 0;
  if (id == 0) {
    // When the thumbnail failed, the message written by IPWriteThumbnail is kept; only a catalogue
    // failure replaces it.
    if (thumbnailWritten)
      *error = QStringLiteral("cannot add %1 to the catalogue: %2").arg(file, _catalogue.lastError());
    // Both files are removed even if the thumbnail was never written, so nothing of the refused
    // picture stays in the library.
    QFile::remove(original);
    QFile::remove(thumbnail);
    return std::nullopt;
  }
  return id;
}
