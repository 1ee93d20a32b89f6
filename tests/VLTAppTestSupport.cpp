/*
 * Creates one process-wide QApplication, on the offscreen platform unless QT_QPA_PLATFORM is
 * already set; argc and argv are static because QApplication keeps referring to them.
 */
#include "VLTAppTestSupport.h"

#include <QApplication>

void VLTEnsureWidgetApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "vlt_tests_app";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);  // lives until the test program ends
}
