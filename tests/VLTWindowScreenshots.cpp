// Photographs the main window on the sample library: a clear photo, the password sheet, the
// alert after the run, the photo after it has been encrypted through the sheet, the album that
// now mixes clear and encrypted photos, the sheet for decrypting, and the history pane. Run by scripts/screenshot-window.sh under Xvfb and
// a private session bus; each picture is the whole screen, taken with ImageMagick's import.
#include "VLTLogManager.h"
#include "VLTMainWindowCommands.h"
#include "VLTMainWindowController.h"
#include "VLTMessageBoxAlertPresenter.h"
#include "VLTStandinProcess.h"
#include "VLTStatusBarController.h"
#include "VLTUI.h"
#include "VLTUserDefaults.h"
#include "VLTiPhotoCommunicator.h"
#include "ui_VLTPassword.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <cstdio>

namespace {

void _photograph(const QString& folder, const QString& name) {
  VLTRunEventLoopFor(700);  // let both processes paint
  const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  const int status = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
  std::printf("%s %s\n", status == 0 ? "screenshot:" : "FAILED:", qPrintable(file));
}

void _select(VLTStandinInstance& standin, const QString& scriptingClass, int id) {
  standin.proxy().SetSelection({{scriptingClass, id}}).waitForFinished();
}

void _closeAlerts(QWidget& window) {
  for (QMessageBox* box : window.findChildren<QMessageBox*>())
    if (box->isVisible()) box->accept();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LIBRARY OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  IPRegisterObjectSpecifierTypes();
  const QString library = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);

  VLTStandinInstance standin(library);
  if (!standin.isServing()) {
    std::fprintf(stderr, "the photo library application did not start\n");
    return 1;
  }
  const QList<int> photos = standin.proxy().Photos().value();
  const QList<int> albums = standin.proxy().Albums().value();
  if (photos.isEmpty() || albums.isEmpty()) return 1;

  VLTiPhotoCommunicator& communicator = VLTiPhotoCommunicator::sharedCommunicator();
  VLTMessageBoxAlertPresenter alerts;
  VLTMainWindowController controller(
      {communicator, VLTUserDefaults::standardUserDefaults(), VLTLogManager::sharedLogger(), alerts, {}, {}});
  communicator.setDelegate(&controller);
  QMainWindow& window = controller.window();
  window.move(20, 20);
  window.show();
  controller.statusBarController().setPoolString(QStringLiteral("--"));

  _select(standin, QStringLiteral("IPhotoPhoto"), photos.first());
  controller.updateCurrentiPhotoPicture(nullptr);
  _photograph(out, QStringLiteral("01-clear-photo"));

  controller.doEncryptDecryptiPhotoSelection();
  VLTPasswordWindowController* sheet = controller.commands().passwordSheet();
  sheet->form().passwordField->setText(QStringLiteral("secret"));
  sheet->form().verifyField->setText(QStringLiteral("secret"));
  sheet->form().hintField->setText(QStringLiteral("Where we watched it"));
  _photograph(out, QStringLiteral("02-password-sheet"));

  sheet->pressOK();  // runs the encryption
  _photograph(out, QStringLiteral("03-after-the-run"));  // the relaunch warning, or an error
  _closeAlerts(window);
  _photograph(out, QStringLiteral("04-encrypted-photo"));

  _select(standin, QStringLiteral("IPhotoAlbum"), albums.first());
  controller.updateCurrentiPhotoPicture(nullptr);
  _photograph(out, QStringLiteral("05-mixed-album"));

  _select(standin, QStringLiteral("IPhotoPhoto"), photos.first());
  controller.updateCurrentiPhotoPicture(nullptr);
  controller.doEncryptDecryptiPhotoSelection();  // the encrypted photo: a sheet without the hint
  controller.commands().passwordSheet()->form().passwordField->setText(QStringLiteral("secret"));
  _photograph(out, QStringLiteral("06-password-sheet-decrypt"));
  controller.commands().passwordSheet()->pressCancel();

  controller.selectPaneForTag(1001);
  _photograph(out, QStringLiteral("07-history"));
  return 0;
}
