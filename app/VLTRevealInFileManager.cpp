/*
 * Tries the FileManager1 D-Bus service first, then opens the containing folder with the desktop
 * URL handler.
 */
#include "VLTRevealInFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr int kVLTFileManagerTimeoutMs = 2000;

bool _VLTShowItemsThroughFileManager1(const QString& path) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems takes a list of file URIs and a startup id, which is left empty here.
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // Blocks for at most 2 s. An error reply or a timeout counts as failure and sends the caller to
  // the fallback.
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kVLTFileManagerTimeoutMs).type() ==
         QDBusMessage::ReplyMessage;
}

}  // namespace

bool VLTRevealInFileManager(const QString& path) {
  if (path.isEmpty()) return false;
  if (_VLTShowItemsThroughFileManager1(path)) return true;
  // For example, /home/u/Pictures/a.jpg opens /home/u/Pictures.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
