// Import of picture files: each is copied into Originals/<year>/Roll <n>/, given a thumbnail
// under Data/ and added to the catalogue. A file that fails leaves nothing behind.
#pragma once

#include "IPCatalogue.h"

#include <QDir>
#include <QImage>
#include <optional>

class IPImporter {
 public:
  IPImporter(const QDir& libraryFolder, IPCatalogue& catalogue);

  // Imports the files as one roll; answers the new photo ids. Each refused file adds a message.
  QList<int> importFiles(const QStringList& files, QStringList* errors);

 private:
  std::optional<int> _importOne(const QString& file, const QImage& image, const QString& roll,
                                QString* error);
  QString _freeName(const QString& folder, const QString& fileName) const;

  QDir _libraryFolder;
  IPCatalogue& _catalogue;
};
