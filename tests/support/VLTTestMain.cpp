// Test entry point: points HOME and the XDG folders at a private temporary root before any
// test runs, and removes the root afterwards.
#include "VLTTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {
std::filesystem::path gRoot;
}

const std::filesystem::path& VLTTestRoot() { return gRoot; }

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vlt-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  gRoot = pattern;
  const std::pair<const char*, const char*> folders[] = {
      {"HOME", "home"}, {"XDG_STATE_HOME", "home/.local/state"},
      {"XDG_DATA_HOME", "home/.local/share"}, {"XDG_CONFIG_HOME", "home/.config"},
      {"XDG_CACHE_HOME", "home/.cache"}};
  for (const auto& [variable, folder] : folders) setenv(variable, (gRoot / folder).c_str(), 1);
  std::filesystem::create_directories(gRoot / "home");

  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(gRoot, ignored);
  return result;
}
