// The private root every test program runs in: HOME and the XDG folders point inside it, so no
// test touches the real home.
#include "VLTTestSupport.h"

#include <cstdlib>

namespace {
std::filesystem::path gRoot;
}

const std::filesystem::path& VLTTestRoot() { return gRoot; }

bool VLTTestPrepareEnvironment() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vlt-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return false;
  gRoot = pattern;
  const std::pair<const char*, const char*> folders[] = {
      {"HOME", "home"}, {"XDG_STATE_HOME", "home/.local/state"},
      {"XDG_DATA_HOME", "home/.local/share"}, {"XDG_CONFIG_HOME", "home/.config"},
      {"XDG_CACHE_HOME", "home/.cache"}};
  for (const auto& [variable, folder] : folders) setenv(variable, (gRoot / folder).c_str(), 1);
  std::filesystem::create_directories(gRoot / "home");
  return true;
}

void VLTTestRemoveEnvironment() {
  std::error_code ignored;
  std::filesystem::remove_all(gRoot, ignored);
}
