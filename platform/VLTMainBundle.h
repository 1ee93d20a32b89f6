// The application's resources (script texts, pictures, help): found by name and type in the
// resource folder, which lies at a fixed path relative to the running program (share/vaultshot
// beside bin/ when installed; the build folder stages the same layout).
#pragma once

#include <QString>

// The path of "<folder>/<kind folder>/<name>.<type>" or "<folder>/<name>.<type>"; empty when
// there is no such file. Scripts ("applescript") live in the folder "scripts".
QString VLTPathForResource(const QString& name, const QString& type);

// Points the lookups at another folder (tests); an empty path goes back to the default.
void VLTSetResourceFolder(const QString& folder);

// The folder set above, else $VAULTSHOT_RESOURCES, else the one relative to the program.
QString VLTResourceFolder();
