/*
 * Builds the first-launch dialog: wrapped explanatory text above a row holding the help button on
 * the left and the default Close button on the right. The dialog opens no help itself; it only
 * emits showFirstHelpRequested for its owner to act on.
 */
#include "VLTFirstTimeWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

VLTFirstTimeWindow::VLTFirstTimeWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("firstTimeWindow"));
  setWindowTitle(tr("Welcome to Vaultshot"));
  auto* text = new QLabel(tr("Vaultshot hides photos of your iPhoto library behind a password.\n\n"
                             "Select photos in iPhoto, then press \"Encrypt iPhoto Selection\" in Vaultshot's "
                             "window and give a password and a hint. Encrypted photos show a gray cover with "
                             "your hint until you decrypt them with the same password."),
                          this);
  text->setWordWrap(true);
  // Word wrap alone would let the label shrink to a narrow column, so a minimum width holds the
  // paragraph readable.
  text->setMinimumWidth(380);
  auto* help = new QPushButton(tr("Vaultshot Help"), this);
  help->setObjectName(QStringLiteral("firstTimeHelpButton"));
  auto* close = new QPushButton(tr("Close"), this);
  close->setObjectName(QStringLiteral("firstTimeCloseButton"));
  close->setDefault(true);
  // doCloseFirstTimeWindow: the modal run ends with the code 1.
  connect(close, &QPushButton::clicked, this, [this] { done(1); });
  // Help does not close the dialog; the signal is forwarded to whoever connected it.
  connect(help, &QPushButton::clicked, this, &VLTFirstTimeWindow::showFirstHelpRequested);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  // The stretch pushes Close to the right edge, away from Help.
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
}
