// The user's folders, by the XDG base-directory rules.
#pragma once

#include <QString>

// Application Support: $XDG_DATA_HOME, by default ~/.local/share.
QString VLTApplicationSupportFolder();

// "~" or "~/..." with the home folder put in; any other path unchanged.
QString VLTExpandTilde(const QString& path);
