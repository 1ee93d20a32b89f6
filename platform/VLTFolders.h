// The user's folders, by the XDG base-directory rules, as QStrings (VLTFolderPaths.h has them
// as file-system paths).
#pragma once

#include <QString>

// Application Support: $XDG_DATA_HOME, by default ~/.local/share.
QString VLTApplicationSupportFolder();

// "~" or "~/..." with the home folder put in; any other path unchanged.
QString VLTExpandTilde(const QString& path);
