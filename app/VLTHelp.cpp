/*
 * Builds a file URL for the installed help start page with the anchor as its fragment, and opens
 * it through the desktop.
 */
#include "VLTHelp.h"

#include "VLTMainBundle.h"

#include <QDesktopServices>
#include <QFileInfo>

QUrl VLTHelpURLForAnchor(const QString& anchor) {
  const QString page = VLTResourceFolder() + QStringLiteral("/help/index.html");
  if (!QFileInfo::exists(page)) return {};
  QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
  url.setFragment(anchor);
  return url;
}

bool VLTOpenHelpAnchor(const QString& anchor) {
  const QUrl url = VLTHelpURLForAnchor(anchor);
  // A missing page gives an empty URL, and then the desktop is never asked.
  return !url.isEmpty() && QDesktopServices::openUrl(url);
}
