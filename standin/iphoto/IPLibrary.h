// The photo library on disk: the folder "iPhoto Library" with Originals/, Modified/, Data/ and
// the catalogue. Every change goes through here so that views hear about it.
#pragma once

#include "IPCatalogue.h"

#include <QDir>
#include <QObject>
#include <QRect>
#include <memory>

class IPLibrary : public QObject {
  Q_OBJECT
 public:
  // `path` is the library folder itself or the folder that holds it; that folder must exist.
  // An absent or empty library folder is created; anything else must be a library.
  static std::unique_ptr<IPLibrary> openOrCreate(const QString& path, QString* error);
  // Like openOrCreate, but refuses to open a library that already exists.
  static std::unique_ptr<IPLibrary> createNew(const QString& path, QString* error);

  const QDir& folder() const { return _folder; }
  const IPCatalogue& catalogue() const { return *_catalogue; }

  // Changes. Each answers false with lastError() set when nothing was changed.
  QList<int> importFiles(const QStringList& files, QStringList* errors);
  bool rotatePhoto(int photoId);
  bool defineKeyword(const QString& name);
  bool assignKeyword(const QList<int>& photoIds, const QString& name);
  bool removeKeyword(const QList<int>& photoIds, const QString& name);
  bool moveToTrash(const QList<int>& photoIds, bool inTrash);
  int createAlbum(const QString& name, const QList<int>& photoIds);
  bool addToAlbum(int albumId, const QList<int>& photoIds);
  bool writeFaceThumbnails(int photoId, const QList<QRect>& faces);  // from the shown version
  bool storeSelection(const IPObjectSpecifierList& objects);  // kept for the next start

  // Asks every view to read the photos' files and thumbnails again.
  void reloadPhotos(const QList<int>& photoIds);

  QString lastError() const { return _lastError; }

 signals:
  void contentChanged();
  void photosReloaded(const QList<int>& photoIds);

 private:
  IPLibrary(const QDir& folder, std::unique_ptr<IPCatalogue> catalogue);
  static std::unique_ptr<IPLibrary> _open(const QString& path, bool mustBeNew, QString* error);
  bool _changed(bool done);

  QDir _folder;
  std::unique_ptr<IPCatalogue> _catalogue;
  QString _lastError;
};
