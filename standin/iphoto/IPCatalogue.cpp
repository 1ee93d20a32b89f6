/*
 * Keeps a photo library in a SQLite file reached through Qt's QSQLITE driver, one uniquely named
 * connection per catalogue. open accepts only a file that passes quick_check, has every table of
 * kSchema and the expected format row; create builds the schema and deletes the file if that
 * fails. Paths are stored relative to the library folder and made absolute again when read. Every
 * write goes through _inTransaction, whose lambdas answer false and leave the reason in
 * _lastError, so a failed change rolls back whole.
 */
#include "IPCatalogue.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Stored as text under the meta key 'format' and compared as a string by _isIntact.
const QString kFormatVersion = QStringLiteral("1");

// _createSchema runs these in order inside one transaction, so a failure part-way leaves no tables
// behind.
const char* const kSchema[] = {
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE photos (id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
    " original_path TEXT NOT NULL, image_path TEXT NOT NULL, thumbnail_path TEXT NOT NULL,"
    " in_trash INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE keywords (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
    "CREATE TABLE photo_keywords (photo_id INTEGER NOT NULL REFERENCES photos(id),"
    " keyword_id INTEGER NOT NULL REFERENCES keywords(id), PRIMARY KEY (photo_id, keyword_id))",
    "CREATE TABLE albums (id INTEGER PRIMARY KEY, name TEXT NOT NULL)",
    "CREATE TABLE album_photos (album_id INTEGER NOT NULL REFERENCES albums(id),"
    " photo_id INTEGER NOT NULL REFERENCES photos(id), position INTEGER NOT NULL,"
    " PRIMARY KEY (album_id, photo_id))",
    "CREATE TABLE selection (position INTEGER PRIMARY KEY, class TEXT NOT NULL,"
    " object_id INTEGER NOT NULL)",
};

// _isIntact refuses a file lacking any of these names, so the list has to match the tables kSchema
// creates.
const QStringList kTables = {"meta",   "photos",       "keywords", "photo_keywords",
                             "albums", "album_photos", "selection"};

// Column order follows kPhotoColumns; the paths are returned as stored, relative, and callers make
// them absolute.
IPPhoto _photoFromQuery(const QSqlQuery& query) {
  IPPhoto photo;
  photo.id = query.value(0).toInt();
  photo.name = query.value(1).toString();
  photo.originalPath = query.value(2).toString();
  photo.imagePath = query.value(3).toString();
  photo.thumbnailPath = query.value(4).toString();
  photo.inTrash = query.value(5).toBool();
  return photo;
}

const QString kPhotoColumns =
    QStringLiteral("id, name, original_path, image_path, thumbnail_path, in_trash");

}  // namespace

IPCatalogue::IPCatalogue(const QString& connectionName, const QDir& libraryFolder)
    : _connectionName(connectionName), _libraryFolder(libraryFolder) {}

// _db is closed and replaced by an empty handle before removeDatabase, so no handle to the named
// connection is left while it is removed.
IPCatalogue::~IPCatalogue() {
  _db.close();
  _db = QSqlDatabase();
  QSqlDatabase::removeDatabase(_connectionName);
}

std::unique_ptr<IPCatalogue> IPCatalogue::open(const QString& file, const QDir& libraryFolder,
                                               QString* error) {
  // Checked first so that a missing path is reported instead of being opened by the driver as a
  // new, empty database.
  if (!QFileInfo(file).isFile()) {
    *error = QStringLiteral("the catalogue %1 is missing").arg(file);
    return nullptr;
  }
  std::unique_ptr<IPCatalogue> catalogue(
      new IPCatalogue(QUuid::createUuid().toString(), libraryFolder));
  // On failure the unique_ptr drops the catalogue, whose destructor removes the connection; the
  // checks only read, so the file stays as it was.
  if (!catalogue->_openFile(file, error) || !catalogue->_isIntact(error)) return nullptr;
  return catalogue;
}

std::unique_ptr<IPCatalogue> IPCatalogue::create(const QString& file, const QDir& libraryFolder,
                                                 QString* error) {
  // Refusing an existing path keeps the schema from being written into someone else's file.
  if (QFileInfo::exists(file)) {
    *error = QStringLiteral("a catalogue already exists at %1").arg(file);
    return nullptr;
  }
  std::unique_ptr<IPCatalogue> catalogue(
      new IPCatalogue(QUuid::createUuid().toString(), libraryFolder));
  // The catalogue is released before the file is removed, so its connection is already closed.
  if (!catalogue->_openFile(file, error) || !catalogue->_createSchema(error)) {
    catalogue.reset();
    QFile::remove(file);
    return nullptr;
  }
  return catalogue;
}

bool IPCatalogue::_openFile(const QString& file, QString* error) {
  _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
  _db.setDatabaseName(file);
  if (!_db.open()) {
    *error = QStringLiteral("cannot open the catalogue %1: %2").arg(file, _db.lastError().text());
    return false;
  }
  return true;
}

bool IPCatalogue::_isIntact(QString* error) {
  const QString file = _db.databaseName();
  QSqlQuery check(_db);
  if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next() ||
      check.value(0).toString() != QLatin1String("ok")) {
    *error = QStringLiteral("the catalogue %1 is damaged (%2); it was left untouched")
                 .arg(file, check.lastError().isValid() ? check.lastError().text()
                                                        : check.value(0).toString());
    return false;
  }
  const QStringList tables = _db.tables();
  for (const QString& table : kTables) {
    if (!tables.contains(table)) {
      *error = QStringLiteral("%1 is not a photo library catalogue (no table \"%2\"); it was left "
                              "untouched")
                   .arg(file, table);
      return false;
    }
  }
  QSqlQuery format(_db);
  // A missing format row fails just like a different value.
  if (!format.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'format'")) ||
      !format.next() || format.value(0).toString() != kFormatVersion) {
    *error = QStringLiteral("the catalogue %1 has an unknown format; it was left untouched")
                 .arg(file);
    return false;
  }
  return true;
}

bool IPCatalogue::_createSchema(QString* error) {
  const bool created = _inTransaction([this] {
    for (const char* statement : kSchema)
      if (!_exec(QString::fromLatin1(statement))) return false;
    // nextRoll starts at '1', so the first import becomes roll 1.
    return _exec(QStringLiteral("INSERT INTO meta VALUES ('format', ?), ('nextRoll', '1')"),
                 {kFormatVersion});
  });
  if (!created) *error = QStringLiteral("cannot create the catalogue: %1").arg(_lastError);
  return created;
}

// The change lambda sets _lastError when it fails; if it failed without a reason, or commit
// failed, the database's last error is taken instead. A lambda that answers false is never
// committed, because of the short-circuit.
bool IPCatalogue::_inTransaction(const std::function<bool()>& change) {
  _lastError.clear();
  if (!_db.transaction()) {
    _lastError = _db.lastError().text();
    return false;
  }
  if (change() && _db.commit()) return true;
  if (_lastError.isEmpty()) _lastError = _db.lastError().text();
  _db.rollback();
  return false;
}

// Values are bound by position, in list order, one for each '?' in the statement.
bool IPCatalogue::_exec(const QString& statement, const QVariantList& values) {
  QSqlQuery query(_db);
  if (!query.prepare(statement)) {
    _lastError = query.lastError().text();
    return false;
  }
  for (const QVariant& value : values) query.addBindValue(value);
  if (!query.exec()) {
    _lastError = query.lastError().text();
    return false;
  }
  return true;
}

// For a library folder /L, "/L/Originals/a.jpg" becomes "Originals/a.jpg"; a path outside /L gets
// ".." segments.
QString IPCatalogue::_relative(const QString& path) const {
  return _libraryFolder.relativeFilePath(path);
}

QString IPCatalogue::_absolute(const QString& relativePath) const {
  return _libraryFolder.absoluteFilePath(relativePath);
}

QList<IPPhoto> IPCatalogue::photos() const {
  QList<IPPhoto> photos;
  QSqlQuery query(_db);
  // Ordered by id, which is insertion order; each photo then costs one more query for its
  // keywords.
  query.exec(QStringLiteral("SELECT %1 FROM photos ORDER BY id").arg(kPhotoColumns));
  while (query.next()) photos.append(_photoFromQuery(query));
  for (IPPhoto& photo : photos) {
    photo.originalPath = _absolute(photo.originalPath);
    photo.imagePath = _absolute(photo.imagePath);
    photo.thumbnailPath = _absolute(photo.thumbnailPath);
    photo.keywords = _keywordsOfPhoto(photo.id);
  }
  return photos;
}

std::optional<IPPhoto> IPCatalogue::photo(int id) const {
  QSqlQuery query(_db);
  query.prepare(QStringLiteral("SELECT %1 FROM photos WHERE id = ?").arg(kPhotoColumns));
  query.addBindValue(id);
  if (!query.exec() || !query.next()) return std::nullopt;
  IPPhoto photo = _photoFromQuery(query);
  photo.originalPath = _absolute(photo.originalPath);
  photo.imagePath = _absolute(photo.imagePath);
  photo.thumbnailPath = _absolute(photo.thumbnailPath);
  photo.keywords = _keywordsOfPhoto(id);
  return photo;
}

QStringList IPCatalogue::_keywordsOfPhoto(int photoId) const {
  QStringList names;
  QSqlQuery query(_db);
  query.prepare(QStringLiteral("SELECT k.name FROM photo_keywords pk JOIN keywords k ON "
                               "k.id = pk.keyword_id WHERE pk.photo_id = ? ORDER BY k.name"));
  query.addBindValue(photoId);
  query.exec();
  while (query.next()) names.append(query.value(0).toString());
  return names;
}

QList<int> IPCatalogue::_albumPhotoIds(int albumId) const {
  QList<int> ids;
  QSqlQuery query(_db);
  // Photos in the trash are left out of an album's list, though their album_photos rows stay.
  query.prepare(QStringLiteral("SELECT ap.photo_id FROM album_photos ap JOIN photos p ON "
                               "p.id = ap.photo_id WHERE ap.album_id = ? AND p.in_trash = 0 "
                               "ORDER BY ap.position"));
  query.addBindValue(albumId);
  query.exec();
  while (query.next()) ids.append(query.value(0).toInt());
  return ids;
}

QList<IPAlbum> IPCatalogue::albums() const {
  QList<IPAlbum> albums;
  QSqlQuery query(_db);
  query.exec(QStringLiteral("SELECT id, name FROM albums ORDER BY id"));
  while (query.next()) albums.append({query.value(0).toInt(), query.value(1).toString(), {}});
  for (IPAlbum& album : albums) album.photoIds = _albumPhotoIds(album.id);
  return albums;
}

std::optional<IPAlbum> IPCatalogue::album(int id) const {
  // Loads every album with its photo list and then filters, so the cost grows with the whole
  // library.
  for (const IPAlbum& album : albums())
    if (album.id == id) return album;
  return std::nullopt;
}

std::optional<IPAlbum> IPCatalogue::albumNamed(const QString& name) const {
  // The album name is not unique in the schema; the lowest id among equal names wins.
  for (const IPAlbum& album : albums())
    if (album.name == name) return album;
  return std::nullopt;
}

QStringList IPCatalogue::keywords() const {
  QStringList names;
  QSqlQuery query(_db);
  query.exec(QStringLiteral("SELECT name FROM keywords ORDER BY name"));
  while (query.next()) names.append(query.value(0).toString());
  return names;
}

bool IPCatalogue::hasKeyword(const QString& name) const { return _keywordId(name).has_value(); }

std::optional<int> IPCatalogue::_keywordId(const QString& name) const {
  QSqlQuery query(_db);
  query.prepare(QStringLiteral("SELECT id FROM keywords WHERE name = ?"));
  query.addBindValue(name);
  if (!query.exec() || !query.next()) return std::nullopt;
  return query.value(0).toInt();
}

int IPCatalogue::addPhoto(const IPPhoto& photo) {
  int id = 0;
  const bool added = _inTransaction([&] {
    QSqlQuery query(_db);
    query.prepare(QStringLiteral("INSERT INTO photos (name, original_path, image_path, "
                                 "thumbnail_path, in_trash) VALUES (?, ?, ?, ?, ?)"));
    // Paths are bound in relative form, so the row survives the library folder being moved.
    for (const QVariant& value :
         {QVariant(photo.name), QVariant(_relative(photo.originalPath)),
          QVariant(_relative(photo.imagePath)), QVariant(_relative(photo.thumbnailPath)),
          QVariant(photo.inTrash ? 1 : 0)})
      query.addBindValue(value);
    if (!query.exec()) {
      _lastError = query.lastError().text();
      return false;
    }
    id = query.lastInsertId().toInt();
    return true;
  });
  return added ? id : 0;
}

bool IPCatalogue::setImagePath(int photoId, const QString& imagePath) {
  return _inTransaction([&] {
    // An id that matches no row updates nothing and still answers true.
    return _exec(QStringLiteral("UPDATE photos SET image_path = ? WHERE id = ?"),
                 {_relative(imagePath), photoId});
  });
}

bool IPCatalogue::setInTrash(const QList<int>& photoIds, bool inTrash) {
  return _inTransaction([&] {
    // All or nothing: one failing update rolls back the ones before it in the list.
    for (int id : photoIds)
      if (!_exec(QStringLiteral("UPDATE photos SET in_trash = ? WHERE id = ?"),
                 {inTrash ? 1 : 0, id}))
        return false;
    return true;
  });
}

bool IPCatalogue::defineKeyword(const QString& name) {
  // A blank-only name is refused, but an accepted name is stored untrimmed, so "  x" and "x" are
  // separate keywords.
  if (name.trimmed().isEmpty()) {
    _lastError = QStringLiteral("a keyword needs a name");
    return false;
  }
  // An existing keyword answers true without a write; the match is exact, as in the keywords
  // table.
  if (hasKeyword(name)) return true;
  return _inTransaction(
      [&] { return _exec(QStringLiteral("INSERT INTO keywords (name) VALUES (?)"), {name}); });
}

bool IPCatalogue::assignKeyword(const QList<int>& photoIds, const QString& name) {
  // An undefined keyword fails before any transaction is opened.
  const std::optional<int> keywordId = _keywordId(name);
  if (!keywordId) {
    _lastError = QStringLiteral("the keyword \"%1\" is not defined").arg(name);
    return false;
  }
  return _inTransaction([&] {
    for (int id : photoIds)
      if (!_exec(QStringLiteral("INSERT OR IGNORE INTO photo_keywords VALUES (?, ?)"),
                 {id, *keywordId}))
        return false;
    return true;
  });
}

bool IPCatalogue::removeKeyword(const QList<int>& photoIds, const QString& name) {
  const std::optional<int> keywordId = _keywordId(name);
  if (!keywordId) return true;  // nobody carries an undefined keyword
  return _inTransaction([&] {
    for (int id : photoIds)
      if (!_exec(QStringLiteral("DELETE FROM photo_keywords WHERE photo_id = ? AND keyword_id = ?"),
                 {id, *keywordId}))
        return false;
    return true;
  });
}

int IPCatalogue::createAlbum(const QString& name, const QList<int>& photoIds) {
  int id = 0;
  const bool created = _inTransaction([&] {
    QSqlQuery query(_db);
    query.prepare(QStringLiteral("INSERT INTO albums (name) VALUES (?)"));
    query.addBindValue(name);
    if (!query.exec()) {
      _lastError = query.lastError().text();
      return false;
    }
    id = query.lastInsertId().toInt();
    // Positions follow list order from 0; for [5, 7, 5] the rows are (5, 0) and (7, 1), and the
    // repeated 5 is ignored.
    for (qsizetype position = 0; position < photoIds.size(); ++position)
      if (!_exec(QStringLiteral("INSERT OR IGNORE INTO album_photos VALUES (?, ?, ?)"),
                 {id, photoIds[position], position}))
        return false;
    return true;
  });
  return created ? id : 0;
}

bool IPCatalogue::addToAlbum(int albumId, const QList<int>& photoIds) {
  return _inTransaction([&] {
    QSqlQuery last(_db);
    // The next free position after the current maximum: positions 0, 1, 2 give 3, an empty album
    // gives 0. Ignored duplicates still use up a position, which leaves gaps but keeps the order.
    last.prepare(QStringLiteral("SELECT COALESCE(MAX(position) + 1, 0) FROM album_photos WHERE "
                                "album_id = ?"));
    last.addBindValue(albumId);
    // This path leaves _lastError empty, so _inTransaction reports the database's last error.
    if (!last.exec() || !last.next()) return false;
    int position = last.value(0).toInt();
    for (int id : photoIds)
      if (!_exec(QStringLiteral("INSERT OR IGNORE INTO album_photos VALUES (?, ?, ?)"),
                 {albumId, id, position++}))
        return false;
    return true;
  });
}

IPObjectSpecifierList IPCatalogue::storedSelection() const {
  IPObjectSpecifierList objects;
  QSqlQuery query(_db);
  query.exec(QStringLiteral("SELECT class, object_id FROM selection ORDER BY position"));
  while (query.next()) objects.append({query.value(0).toString(), query.value(1).toInt()});
  return objects;
}

bool IPCatalogue::storeSelection(const IPObjectSpecifierList& objects) {
  return _inTransaction([&] {
    // The stored selection is replaced whole; an empty list clears it.
    if (!_exec(QStringLiteral("DELETE FROM selection"))) return false;
    for (qsizetype position = 0; position < objects.size(); ++position)
      if (!_exec(QStringLiteral("INSERT INTO selection VALUES (?, ?, ?)"),
                 {position, objects[position].scriptingClass, objects[position].id}))
        return false;
    return true;
  });
}

int IPCatalogue::takeNextRollNumber() {
  int roll = 0;
  // Reading and counting up share one transaction, so a number is used only if both succeed: a
  // stored '4' answers 4 and leaves '5'. The answer 0 means failure.
  const bool taken = _inTransaction([&] {
    QSqlQuery query(_db);
    if (!query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'nextRoll'")) ||
        !query.next())
      return false;
    roll = query.value(0).toInt();
    return _exec(QStringLiteral("UPDATE meta SET value = ? WHERE key = 'nextRoll'"),
                 {QString::number(roll + 1)});
  });
  return taken ? roll : 0;
}
