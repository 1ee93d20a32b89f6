// Entry point of the test programs that need no Qt application object.
#include "VLTTestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (!VLTTestPrepareEnvironment()) return 2;
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  VLTTestRemoveEnvironment();
  return result;
}
