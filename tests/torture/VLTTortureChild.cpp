// One workflow run against the running photo library application, as the application runs it:
//   vlt_torture_child encrypt|decrypt DEFAULTS_FILE
// The password comes on standard input. Prints the workflow's status and error text, one line.
#include "VLTSecretText.h"
#include "VLTUserDefaults.h"
#include "VLTWorkspace.h"
#include "VLTiPhotoCommunicator.h"

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vlt_torture_child encrypt|decrypt DEFAULTS_FILE\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);  // the thumbnail covers draw text
  std::string password;
  std::getline(std::cin, password);
  VLTUserDefaults defaults(QString::fromLocal8Bit(argv[2]));
  VLTiPhotoCommunicator communicator(VLTWorkspace::sharedWorkspace(), defaults);
  VLTError error;
  const bool encrypt = std::string(argv[1]) == "encrypt";
  const VLTSecret secret = *VLTSecretFromQString(QString::fromStdString(password));  // as the password sheet makes it
  const std::int32_t status =
      encrypt ? communicator.doEncryptCurrentSelectionWithPassword(secret, QStringLiteral("trial"), &error)
              : communicator.doDecryptCurrentSelectionWithPassword(secret, &error);
  std::printf("%d %s\n", status, error.localizedDescription.toUtf8().constData());
  return 0;
}
