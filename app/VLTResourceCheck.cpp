/*
 * Looks up each resource the installed program needs by name and type, then checks that Qt can
 * read TIFF. It prints one line per failure to out and returns whether nothing failed.
 */
#include "VLTResourceCheck.h"

#include "VLTMainBundle.h"

#include <QImageReader>
#include <utility>

bool VLTCheckResources(std::FILE* out) {
  std::fprintf(out, "resources: %s\n", qPrintable(VLTResourceFolder()));
  const std::pair<const char*, const char*> resources[] = {
      {"AddVLTKW", "applescript"},
      {"RemoveVLTKW", "applescript"},
      {"TriggerUpdate", "applescript"},
      {"CountPicturesWithKeywords", "applescript"},
      {"help/index", "html"},
      {"pictures/iPhotoNoSelection", "jpg"},
      {"pictures/iPhotoMultiSelection", "jpg"},
      {"pictures/iPhotoAlbumSelection", "jpg"},
      {"pictures/iPhotoStopped", "jpg"},
      {"pictures/en/Empty", "jpg"},
      {"pictures/en/iPhotoNoImageInAlbum", "jpg"},
  };
  bool complete = true;
  // Every entry is checked, not only up to the first gap, so one run lists them all, for example
  // "missing: help/index.html".
  for (const auto& [name, type] : resources) {
    if (!VLTPathForResource(QString::fromLatin1(name), QString::fromLatin1(type)).isEmpty()) continue;
    std::fprintf(out, "missing: %s.%s\n", name, type);
    complete = false;
  }
  if (!QImageReader::supportedImageFormats().contains("tiff")) {
    std::fprintf(out, "missing: the Qt image plugin for TIFF\n");
    complete = false;
  }
  return complete;
}
