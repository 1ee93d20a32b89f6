// The help book in a window of its own, for a desktop without a browser to open it in: help
// that does nothing when asked for is worse than a plain viewer.
#pragma once

#include <QDialog>
#include <QUrl>

class QTextBrowser;

class VLTHelpViewer : public QDialog {
 public:
  explicit VLTHelpViewer(QWidget* parent = nullptr);

  // Shows the page of `url` at its anchor.
  void showPage(const QUrl& url);
  QUrl shownPage() const;

 private:
  QTextBrowser* _browser;
};
