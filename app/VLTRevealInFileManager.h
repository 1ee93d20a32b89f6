// Shows a file in the desktop's file manager: selected in its folder through the freedesktop
// FileManager1 interface when a file manager serves it, else by opening the folder.
#pragma once

#include <QString>

// False when neither way worked.
bool VLTRevealInFileManager(const QString& path);
