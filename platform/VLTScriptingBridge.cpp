/*
 * Talks to a photo application on the session D-Bus at one fixed object path and interface, with
 * one blocking call per request. Scripting objects travel as (string, int) structures. Replies are
 * reduced to plain Qt values, and a message that is not a reply becomes nothing or a failed
 * result. The application object holds the service name: isRunning asks the bus whether that name
 * is registered, and sendQuit sends without waiting for an answer.
 */
#include "VLTScriptingBridge.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

// Lets VLTScriptingObject be held in a QVariant. setSelection's D-Bus type registration needs
// this.
Q_DECLARE_METATYPE(VLTScriptingObject)

// A scripting object travels as (class, id), the "(si)" of the selection's "a(si)".
QDBusArgument& operator<<(QDBusArgument& argument, const VLTScriptingObject& object) {
  // Field order must match operator>> and the reader in selection(): the class string, then the
  // identifier.
  argument.beginStructure();
  argument << object.scriptingClass << object.identifier;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, VLTScriptingObject& object) {
  argument.beginStructure();
  argument >> object.scriptingClass >> object.identifier;
  argument.endStructure();
  return argument;
}

namespace {

const QString kObjectPath = QStringLiteral("/Application");
const QString kInterface = QStringLiteral("com.apple.iPhoto.Application");

// One call with the bounded wait; nothing when the application did not answer properly.
std::optional<QList<QVariant>> _VLTCall(const QString& service, const QString& method,
                                       const QList<QVariant>& arguments = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, kObjectPath, kInterface, method);
  message.setArguments(arguments);
  const QDBusMessage reply =
      QDBusConnection::sessionBus().call(message, QDBus::Block, VLTSBApplication::kCallTimeoutMs);
  // Error replies and timeouts both arrive as non-reply types, so each gives nothing.
  if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  return reply.arguments();
}

QVariant _VLTPlainValue(const QVariant& value) {
  // Variants can nest, and the recursion unwraps each layer.
  if (value.canConvert<QDBusVariant>()) return _VLTPlainValue(value.value<QDBusVariant>().variant());
  if (value.canConvert<QDBusArgument>()) {
    // Arrays of integers (an album's photos) or of strings (keywords) come marshalled.
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() == QStringLiteral("ai")) return QVariant::fromValue(qdbus_cast<QList<int>>(argument));
    if (argument.currentSignature() == QStringLiteral("as")) return qdbus_cast<QStringList>(argument);
  }
  // Marshalled values of other signatures are returned unchanged, still as QDBusArgument.
  return value;
}

}  // namespace

std::unique_ptr<VLTSBApplication> VLTSBApplication::applicationWithBundleIdentifier(const QString& bundleIdentifier) {
  return std::unique_ptr<VLTSBApplication>(new VLTSBApplication(bundleIdentifier));
}

bool VLTSBApplication::isRunning() const {
  const auto* bus = QDBusConnection::sessionBus().interface();
  // value() waits for the bus daemon's answer. With no bus interface, the result is false.
  return bus && bus->isServiceRegistered(_service).value();
}

std::optional<QList<VLTScriptingObject>> VLTSBApplication::selection() const {
  const auto reply = _VLTCall(_service, QStringLiteral("GetSelection"));
  if (!reply || reply->isEmpty() || !reply->first().canConvert<QDBusArgument>()) return std::nullopt;
  const auto argument = reply->first().value<QDBusArgument>();
  // Only the exact signature a(si) is accepted. Any other shape gives nothing rather than a
  // partial list.
  if (argument.currentSignature() != QStringLiteral("a(si)")) return std::nullopt;
  QList<VLTScriptingObject> objects;
  argument.beginArray();
  while (!argument.atEnd()) {
    VLTScriptingObject object;
    argument.beginStructure();
    // Fields are read in the same order operator<< writes them.
    argument >> object.scriptingClass >> object.identifier;
    argument.endStructure();
    objects.append(object);
  }
  argument.endArray();
  return objects;
}

std::optional<QStringList> VLTSBApplication::keywordNames() const {
  const auto reply = _VLTCall(_service, QStringLiteral("Keywords"));
  if (!reply || reply->isEmpty()) return std::nullopt;
  return reply->first().toStringList();
}

std::optional<QVariant> VLTSBApplication::propertyOf(const VLTScriptingObject& object,
                                                    const QString& nameOrCode) const {
  // Every class other than album is queried through PhotoProperty.
  const QString method = object.scriptingClass == kVLTScriptingClassAlbum ? QStringLiteral("AlbumProperty")
                                                                           : QStringLiteral("PhotoProperty");
  const auto reply = _VLTCall(_service, method, {object.identifier, nameOrCode});
  if (!reply || reply->isEmpty()) return std::nullopt;
  return _VLTPlainValue(reply->first());
}

bool VLTSBApplication::select(int photoIdentifier) const {
  // The reply's content is ignored; only the fact that a reply arrived counts.
  return _VLTCall(_service, QStringLiteral("Select"), {photoIdentifier}).has_value();
}

bool VLTSBApplication::setSelection(const QList<VLTScriptingObject>& objects) const {
  // The static registers the element type once, on the first call. beginArray needs that metatype.
  static const QMetaType element = qDBusRegisterMetaType<VLTScriptingObject>();
  QDBusArgument argument;
  argument.beginArray(element);
  for (const VLTScriptingObject& object : objects) argument << object;
  argument.endArray();
  return _VLTCall(_service, QStringLiteral("SetSelection"), {QVariant::fromValue(argument)}).has_value();
}

VLTScriptResult VLTSBApplication::runScript(const QString& text) const {
  VLTScriptResult outcome;
  const auto reply = _VLTCall(_service, QStringLiteral("RunScript"), {text});
  // A reply with fewer than two arguments is treated like no answer at all.
  if (!reply || reply->size() < 2) {
    outcome.errorMessage = QStringLiteral("The application did not answer.");
    return outcome;
  }
  outcome.errorMessage = reply->at(1).toString();
  outcome.succeeded = outcome.errorMessage.isEmpty();
  // An empty error string means success, and only then is the first argument taken as the result.
  outcome.result = outcome.succeeded ? reply->at(0).toInt() : 0;
  return outcome;
}

VLTScriptResult VLTSBApplication::runScriptFile(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    VLTScriptResult outcome;
    outcome.errorMessage = QStringLiteral("The script could not be loaded.");
    return outcome;
  }
  // The script's bytes are read as UTF-8.
  return runScript(QString::fromUtf8(file.readAll()));
}

bool VLTSBApplication::sendQuit() const {
  QDBusMessage message = QDBusMessage::createMethodCall(_service, kObjectPath, kInterface, QStringLiteral("Quit"));
  // With auto-start off, quitting an application that is not running does not launch it first.
  message.setAutoStartService(false);
  // send only queues the message and waits for no reply. It returns false when the message could
  // not be queued.
  return QDBusConnection::sessionBus().send(message);
}
