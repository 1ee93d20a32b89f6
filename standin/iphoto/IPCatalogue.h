// The library's SQLite catalogue: photos, keywords, albums and the stored selection.
// Every change runs in one transaction, so a failed change leaves the catalogue as it was.
#pragma once

#include "IPObjectReference.h"
#include "IPPhoto.h"

#include <QDir>
#include <QSqlDatabase>
#include <functional>
#include <memory>
#include <optional>

class IPCatalogue {
 public:
  // Opens an existing catalogue after checking that it is intact and one of ours; nothing is
  // written to a file that fails the check.
  static std::unique_ptr<IPCatalogue> open(const QString& file, const QDir& libraryFolder,
                                           QString* error);
  // Creates a new, empty catalogue; the file must not exist yet.
  static std::unique_ptr<IPCatalogue> create(const QString& file, const QDir& libraryFolder,
                                             QString* error);
  ~IPCatalogue();
  IPCatalogue(const IPCatalogue&) = delete;
  IPCatalogue& operator=(const IPCatalogue&) = delete;

  QList<IPPhoto> photos() const;  // all of them, trash included, in import order
  std::optional<IPPhoto> photo(int id) const;
  QList<IPAlbum> albums() const;
  std::optional<IPAlbum> album(int id) const;
  std::optional<IPAlbum> albumNamed(const QString& name) const;
  QStringList keywords() const;  // sorted by name
  bool hasKeyword(const QString& name) const;

  // Adds a photo (paths absolute, inside the library folder) and answers its id, 0 on failure.
  int addPhoto(const IPPhoto& photo);
  bool setImagePath(int photoId, const QString& imagePath);
  bool setInTrash(const QList<int>& photoIds, bool inTrash);
  bool defineKeyword(const QString& name);
  bool assignKeyword(const QList<int>& photoIds, const QString& name);
  bool removeKeyword(const QList<int>& photoIds, const QString& name);
  int createAlbum(const QString& name, const QList<int>& photoIds);  // 0 on failure
  bool addToAlbum(int albumId, const QList<int>& photoIds);

  IPObjectSpecifierList storedSelection() const;
  bool storeSelection(const IPObjectSpecifierList& objects);

  // The next roll number for an import, counted up on every call.
  int takeNextRollNumber();

  QString lastError() const { return _lastError; }

 private:
  IPCatalogue(const QString& connectionName, const QDir& libraryFolder);
  bool _openFile(const QString& file, QString* error);
  bool _isIntact(QString* error);
  bool _createSchema(QString* error);
  bool _inTransaction(const std::function<bool()>& change);
  bool _exec(const QString& statement, const QVariantList& values = {});
  std::optional<int> _keywordId(const QString& name) const;
  QStringList _keywordsOfPhoto(int photoId) const;
  QList<int> _albumPhotoIds(int albumId) const;
  QString _relative(const QString& path) const;
  QString _absolute(const QString& relativePath) const;

  QString _connectionName;
  QDir _libraryFolder;
  QSqlDatabase _db;
  QString _lastError;
};
