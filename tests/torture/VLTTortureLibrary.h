// The library the crash trials work on: many small photos in every supported format, some with
// an edited version, some with face thumbnails, all in one album, and the files that make up
// each photo on disk.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

struct VLTTorturePhoto {
  int id = 0;
  std::filesystem::path original;
  std::filesystem::path edited;  // empty when the photo has no edited version
  std::filesystem::path thumbnail;
  std::vector<std::filesystem::path> faces;

  // Every file of the photo, the picture files first.
  std::vector<std::filesystem::path> files() const;
};

struct VLTTortureLibrary {
  std::filesystem::path folder;  // the "iPhoto Library" folder
  int albumId = 0;
  std::vector<VLTTorturePhoto> photos;
};

// Makes the library inside `parent` (which must exist) and closes it again, so that the photo
// library application can open it. Nothing when it cannot be made.
std::optional<VLTTortureLibrary> VLTCreateTortureLibrary(const QString& parent, int photoCount);
