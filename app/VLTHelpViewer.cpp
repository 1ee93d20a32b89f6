/*
 * Shows help pages in a QTextBrowser that fills a 640 by 560 dialog with no margins.
 */
#include "VLTHelpViewer.h"

#include <QTextBrowser>
#include <QVBoxLayout>

VLTHelpViewer::VLTHelpViewer(QWidget* parent) : QDialog(parent), _browser(new QTextBrowser(this)) {
  setWindowTitle(tr("Vaultshot Help"));
  setObjectName(QStringLiteral("helpWindow"));
  // External links go to the desktop's browser instead of being loaded into this window.
  _browser->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_browser);
  resize(640, 560);
}

void VLTHelpViewer::showPage(const QUrl& url) {
  _browser->setSource(url);
  show();
  // Raising and activating bring an already open viewer to the front when another page is asked
  // for.
  raise();
  activateWindow();
}

QUrl VLTHelpViewer::shownPage() const { return _browser->source(); }
