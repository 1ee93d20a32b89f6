// The application's resources (script texts, pictures, help): found by name and type in the
// resource folder, which is the source tree's resources/ for a build that is not installed.
#pragma once

#include <QString>

// The path of "<folder>/<kind folder>/<name>.<type>" or "<folder>/<name>.<type>"; empty when
// there is no such file. Scripts ("applescript") live in the folder "scripts".
QString VLTPathForResource(const QString& name, const QString& type);

// Points the lookups at another folder (tests); an empty path goes back to the default.
void VLTSetResourceFolder(const QString& folder);
QString VLTResourceFolder();
