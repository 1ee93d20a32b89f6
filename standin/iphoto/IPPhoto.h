// What the catalogue knows of a photo and of an album. Paths are absolute POSIX paths.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct IPPhoto {
  int id = 0;
  QString name;
  QString originalPath;   // the imported file, under Originals/
  QString imagePath;      // the shown version: the edited one under Modified/, else the original
  QString thumbnailPath;  // a JPEG under Data/; face thumbnails lie beside it
  bool inTrash = false;
  QStringList keywords;   // sorted by name
};

struct IPAlbum {
  int id = 0;
  QString name;
  QList<int> photoIds;  // album order, photos in the trash left out
};
