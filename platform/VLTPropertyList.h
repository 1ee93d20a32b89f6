// XML property lists, the format the history is stored in: readable and writable by standard
// property-list tools. Values map to Qt types: array = QVariantList, dict = QVariantMap,
// string = QString, integer = qint64, real = double, true/false = bool, date = QDateTime (UTC,
// whole seconds), data = QByteArray.
#pragma once

#include <QFileDevice>
#include <QString>
#include <QVariant>
#include <optional>

// The root object of an XML property list file; nothing when it is missing or malformed.
std::optional<QVariant> VLTPropertyListRead(const QString& filePath);

// Writes `root` as an XML property list, atomically (a temporary file moved into place). The
// file gets `permissions` when given, from its first byte on; otherwise those of the file it
// replaces, or the usual ones for a new file.
bool VLTPropertyListWrite(const QString& filePath, const QVariant& root,
                          std::optional<QFileDevice::Permissions> permissions = std::nullopt);
