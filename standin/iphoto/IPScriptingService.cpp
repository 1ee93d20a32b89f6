/*
 * Implements the bus methods of the scripting object. They read the catalogue's keywords, photos,
 * albums and their properties, change the shared selection, run scripts through the interpreter
 * and request a quit. Failures go through _fail, which sends a named error reply only when the
 * current call came over the bus. The library and selection are held by reference, so both must
 * outlive the service.
 */
#include "IPScriptingService.h"

#include "IPLibrary.h"
#include "IPScriptingProperties.h"
#include "IPSelection.h"

#include <QTimer>

namespace {
const QString kNoSuchObject = QStringLiteral("com.apple.iPhoto.Error.NoSuchObject");
const QString kUnknownProperty = QStringLiteral("com.apple.iPhoto.Error.UnknownProperty");
}  // namespace

IPScriptingService::IPScriptingService(IPLibrary& library, IPSelection& selection, QObject* parent)
    : QObject(parent), _library(library), _selection(selection), _interpreter(library, selection) {}

QDBusVariant IPScriptingService::_fail(const QString& errorName, const QString& message) {
  // A direct C++ call has no bus message to reply to, so there the returned 0 is the only sign of
  // failure.
  if (calledFromDBus()) sendErrorReply(errorName, message);
  return QDBusVariant(QVariant(0));
}

IPObjectSpecifierList IPScriptingService::GetSelection() { return _selection.objects(); }

void IPScriptingService::SetSelection(const IPObjectSpecifierList& objects) {
  // The selection has already been changed to the objects that exist before the error is sent; the
  // reply only reports that some were left out.
  if (!_selection.set(objects) && calledFromDBus())
    sendErrorReply(kNoSuchObject, QStringLiteral("some of the objects do not exist; they were "
                                                 "left out of the selection"));
}

QStringList IPScriptingService::Keywords() { return _library.catalogue().keywords(); }

QList<int> IPScriptingService::Photos() {
  QList<int> ids;
  for (const IPPhoto& photo : _library.catalogue().photos()) ids.append(photo.id);
  return ids;
}

QList<int> IPScriptingService::Albums() {
  QList<int> ids;
  for (const IPAlbum& album : _library.catalogue().albums()) ids.append(album.id);
  return ids;
}

QDBusVariant IPScriptingService::PhotoProperty(int id, const QString& nameOrCode) {
  const std::optional<IPPhoto> photo = _library.catalogue().photo(id);
  if (!photo) return _fail(kNoSuchObject, QStringLiteral("no photo with id %1").arg(id));
  const std::optional<QVariant> value = IPPhotoPropertyValue(*photo, nameOrCode);
  if (!value)
    return _fail(kUnknownProperty, QStringLiteral("photos have no property \"%1\"").arg(nameOrCode));
  return QDBusVariant(*value);
}

QDBusVariant IPScriptingService::AlbumProperty(int id, const QString& nameOrCode) {
  const std::optional<IPAlbum> album = _library.catalogue().album(id);
  if (!album) return _fail(kNoSuchObject, QStringLiteral("no album with id %1").arg(id));
  const std::optional<QVariant> value = IPAlbumPropertyValue(*album, nameOrCode);
  if (!value)
    return _fail(kUnknownProperty, QStringLiteral("albums have no property \"%1\"").arg(nameOrCode));
  return QDBusVariant(*value);
}

void IPScriptingService::Select(int photoId) {
  if (!_library.catalogue().photo(photoId)) {
    _fail(kNoSuchObject, QStringLiteral("no photo with id %1").arg(photoId));
    return;
  }
  // Replaces the whole selection with this one photo; set stores it and emits changed only when it
  // differs.
  _selection.set({{kIPPhotoClass, photoId}});
}

int IPScriptingService::RunScript(const QString& text, QString& error) {
  const IPScriptResult result = _interpreter.run(text);
  // Script errors travel in the out parameter, not as a bus error reply, so a failed script still
  // returns normally along with its value.
  error = result.error;
  return result.value;
}

void IPScriptingService::Quit() {
  // Leave the call first: the caller sends it without waiting, and the loop must finish it.
  QTimer::singleShot(0, this, &IPScriptingService::quitRequested);
}
