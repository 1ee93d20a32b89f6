// A small library made from pictures drawn here: JPEG, PNG and TIFF photos, one edited, one with
// two face thumbnails, one in the trash, an album, and the keywords "Vaultshot", "Family" and
// "Travel" defined.
#pragma once

#include <QString>

bool IPCreateSampleLibrary(const QString& path, QString* error);
