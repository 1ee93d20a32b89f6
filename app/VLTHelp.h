// The help book "Vaultshot Help": HTML pages in the resources, opened in the browser.
#pragma once

#include <QString>
#include <QUrl>

inline const QString kVLTHelpFirstUseAnchor = QStringLiteral("first-use");

// The address of the help book's start page at `anchor`; empty when the pages are missing.
QUrl VLTHelpURLForAnchor(const QString& anchor);
// Opens the help book at `anchor` with the desktop's URL handler; false when it cannot.
bool VLTOpenHelpAnchor(const QString& anchor);
