/*
 * Opens or creates the library folder and routes every change through a catalogue it owns, turning
 * success into signals for views. Opening resolves the folder path and checks that its parent
 * exists and that the folder is usable. For a new library it then creates the Originals, Modified
 * and Data subfolders, and it creates or opens the catalogue file inside the folder. Change
 * methods hand the work to the catalogue, an importer or the photo editor, keep the failure
 * message in _lastError, and emit contentChanged when something changed; edits that alter pixels
 * also emit photosReloaded.
 */
#include "IPLibrary.h"

#include "IPImporter.h"
#include "IPPhotoEditor.h"
#include "IPThumbnails.h"

#include <QFileInfo>
#include <QImageReader>

namespace {
// Paths inside the library contain "/iPhoto Library/": callers look for that segment.
const QString kFolderName = QStringLiteral("iPhoto Library");
const QString kCatalogueName = QStringLiteral("Library.sqlite");
const QStringList kSubfolders = {"Originals", "Modified", "Data"};

// Accepts either the library folder or the folder that holds it: a path whose last part is
// kFolderName is kept, while /x/Pictures becomes /x/Pictures joined with kFolderName.
QString _libraryFolderPath(const QString& path) {
  const QFileInfo info(path);
  if (info.fileName() == kFolderName) return info.absoluteFilePath();
  return QDir(info.absoluteFilePath()).filePath(kFolderName);
}

// The folder that holds the library must exist; the library folder, when there, must be usable.
bool _isUsableFolder(const QDir& folder, QString* error) {
  // The parent of the library folder, e.g. /x/Pictures when the library folder is
  // /x/Pictures/kFolderName; it is never created here.
  const QFileInfo parent(QFileInfo(folder.absolutePath()).absolutePath());
  if (!parent.isDir()) {
    *error = QStringLiteral("the folder %1 does not exist").arg(parent.absoluteFilePath());
    return false;
  }
  const QFileInfo info(folder.absolutePath());
  // An absent library folder passes because _open creates it; an existing one needs read, write
  // and search rights.
  if (info.exists() &&
      (!info.isDir() || !info.isReadable() || !info.isWritable() || !info.isExecutable())) {
    *error = QStringLiteral("the library folder %1 cannot be read and written")
                 .arg(folder.absolutePath());
    return false;
  }
  return true;
}

bool _makeSubfolders(const QDir& folder, QString* error) {
  for (const QString& subfolder : kSubfolders) {
    // mkpath also succeeds when the subfolder already exists.
    if (!folder.mkpath(subfolder)) {
      *error = QStringLiteral("cannot create the library folder %1").arg(folder.filePath(subfolder));
      return false;
    }
  }
  return true;
}

}  // namespace

IPLibrary::IPLibrary(const QDir& folder, std::unique_ptr<IPCatalogue> catalogue)
    : _folder(folder), _catalogue(std::move(catalogue)) {}

std::unique_ptr<IPLibrary> IPLibrary::openOrCreate(const QString& path, QString* error) {
  return _open(path, false, error);
}

std::unique_ptr<IPLibrary> IPLibrary::createNew(const QString& path, QString* error) {
  return _open(path, true, error);
}

std::unique_ptr<IPLibrary> IPLibrary::_open(const QString& path, bool mustBeNew, QString* error) {
  const QDir folder(_libraryFolderPath(path));
  if (!_isUsableFolder(folder, error)) return nullptr;
  // Hidden entries count, so a folder holding only a dotfile is not new and must already be a
  // library.
  const bool isNew = !folder.exists() || folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden);
  if (!isNew && mustBeNew) {
    *error = QStringLiteral("a library already exists at %1; it was left untouched")
                 .arg(folder.absolutePath());
    return nullptr;
  }
  if (isNew && !_makeSubfolders(folder, error)) return nullptr;
  const QString catalogueFile = folder.filePath(kCatalogueName);
  // Checked before opening so that an existing read-only catalogue is rejected up front, with its
  // path in the message.
  if (!isNew && QFileInfo::exists(catalogueFile) && !QFileInfo(catalogueFile).isWritable()) {
    *error = QStringLiteral("the catalogue %1 cannot be written").arg(catalogueFile);
    return nullptr;
  }
  std::unique_ptr<IPCatalogue> catalogue = isNew
                                               ? IPCatalogue::create(catalogueFile, folder, error)
                                               : IPCatalogue::open(catalogueFile, folder, error);
  if (!catalogue) return nullptr;
  return std::unique_ptr<IPLibrary>(new IPLibrary(folder, std::move(catalogue)));
}

bool IPLibrary::_changed(bool done) {
  // Success clears the previous error and failure copies the catalogue's message, so lastError
  // describes the latest call made through here.
  _lastError = done ? QString() : _catalogue->lastError();
  if (done) emit contentChanged();
  return done;
}

QList<int> IPLibrary::importFiles(const QStringList& files, QStringList* errors) {
  const QList<int> ids = IPImporter(_folder, *_catalogue).importFiles(files, errors);
  // Failures for single files land in errors; views are told only when at least one file came in.
  if (!ids.isEmpty()) emit contentChanged();
  return ids;
}

bool IPLibrary::rotatePhoto(int photoId) {
  QString error;
  const bool rotated = IPRotatePhoto(_folder, *_catalogue, photoId, &error);
  _lastError = error;
  if (rotated) {
    emit contentChanged();
    // The image and thumbnail files changed on disk, so views must read them again as well as
    // refresh.
    emit photosReloaded({photoId});
  }
  return rotated;
}

bool IPLibrary::defineKeyword(const QString& name) {
  return _changed(_catalogue->defineKeyword(name));
}

bool IPLibrary::assignKeyword(const QList<int>& photoIds, const QString& name) {
  return _changed(_catalogue->assignKeyword(photoIds, name));
}

bool IPLibrary::removeKeyword(const QList<int>& photoIds, const QString& name) {
  return _changed(_catalogue->removeKeyword(photoIds, name));
}

bool IPLibrary::moveToTrash(const QList<int>& photoIds, bool inTrash) {
  return _changed(_catalogue->setInTrash(photoIds, inTrash));
}

int IPLibrary::createAlbum(const QString& name, const QList<int>& photoIds) {
  const int id = _catalogue->createAlbum(name, photoIds);
  // An id of 0 means no album was made.
  _changed(id != 0);
  return id;
}

bool IPLibrary::addToAlbum(int albumId, const QList<int>& photoIds) {
  return _changed(_catalogue->addToAlbum(albumId, photoIds));
}

bool IPLibrary::writeFaceThumbnails(int photoId, const QList<QRect>& faces) {
  const std::optional<IPPhoto> photo = _catalogue->photo(photoId);
  if (!photo) {
    _lastError = QStringLiteral("no photo with id %1").arg(photoId);
    return false;
  }
  QImageReader reader(photo->imagePath);
  // Auto-transform applies the file's orientation, so the face rectangles are taken from the
  // upright picture.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    _lastError = QStringLiteral("cannot read %1: %2").arg(photo->imagePath, reader.errorString());
    return false;
  }
  return IPWriteFaceThumbnails(image, faces, photo->thumbnailPath, &_lastError);
}

bool IPLibrary::storeSelection(const IPObjectSpecifierList& objects) {
  return _catalogue->storeSelection(objects);
}

void IPLibrary::reloadPhotos(const QList<int>& photoIds) { emit photosReloaded(photoIds); }
