// Inside platform/ only: the small Qt glue the image reader, the image writer and the type
// identification share.
#pragma once

#include <QFile>
#include <QMimeType>
#include <QString>
#include <filesystem>
#include <string>

// A path as Qt names files (the file-system encoding, not assumed UTF-8).
inline QString VLTQtPath(const std::filesystem::path& path) {
  return QFile::decodeName(path.c_str());
}

// The MIME type of a type identifier; invalid when the identifier is unknown.
QMimeType VLTMimeTypeForIdentifier(const std::string& type);
