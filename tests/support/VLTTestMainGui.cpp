// Entry point of the test programs that draw, read images or use fonts: a QGuiApplication on
// the offscreen platform, so no display is needed.
#include "VLTTestSupport.h"

#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (!VLTTestPrepareEnvironment()) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  VLTTestRemoveEnvironment();
  return result;
}
