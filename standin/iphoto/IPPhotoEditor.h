// Edits: the edited version goes to Modified/ (mirroring the original's place under Originals/),
// becomes the photo's image and gets a new thumbnail. The original is never touched.
#pragma once

#include "IPCatalogue.h"

#include <QDir>

// Turns the shown version a quarter turn clockwise.
bool IPRotatePhoto(const QDir& libraryFolder, IPCatalogue& catalogue, int photoId, QString* error);
