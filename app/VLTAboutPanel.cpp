/*
 * Builds the modal About dialog as a centred column: the name, the running version, a link field
 * pointing at the maker's web page and a Close button that is the default.
 */
#include "VLTAboutPanel.h"

#include "VLTTextCField.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

VLTAboutPanel::VLTAboutPanel(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutWindow"));
  setWindowTitle(tr("About Vaultshot"));
  auto* name = new QLabel(QStringLiteral("<b>Vaultshot</b>"), this);
  name->setAlignment(Qt::AlignCenter);
  // The version comes from QCoreApplication, so it is whatever the application set at startup, and
  // empty if it set none.
  auto* version = new QLabel(tr("Version %1").arg(QCoreApplication::applicationVersion()), this);
  version->setAlignment(Qt::AlignCenter);
  // Kept as a member so linkField() can hand it out after construction.
  _aboutLinkView = new VLTTextCField(this);
  _aboutLinkView->setObjectName(QStringLiteral("aboutLinkView"));
  _aboutLinkView->setAlignment(Qt::AlignCenter);
  _aboutLinkView->setLinkAddress(kVLTMakerWebPage);
  auto* close = new QPushButton(tr("Close"), this);
  close->setDefault(true);
  // doCloseAboutWindow: the modal run is aborted rather than stopped with a code.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name);
  layout->addWidget(version);
  layout->addWidget(_aboutLinkView);
  layout->addWidget(close, 0, Qt::AlignCenter);
}
