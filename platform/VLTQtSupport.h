// Inside platform/ only: the small Qt glue the image reader, the image writer and the type
// identification share.
#pragma once

#include <QFile>
#include <QMimeType>
#include <QString>
#include <filesystem>
#include <string>

// A path as Qt names files (the file-system encoding, not assumed UTF-8), made absolute: Qt
// takes a relative name that begins with ":" for one of its built-in resources, never a
// user's file.
inline QString VLTQtPath(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return QFile::decodeName(error ? path.c_str() : absolute.c_str());
}

// The MIME type of a type identifier; invalid when the identifier is unknown.
QMimeType VLTMimeTypeForIdentifier(const std::string& type);
