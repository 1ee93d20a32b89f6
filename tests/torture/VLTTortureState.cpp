/*
 * Snapshots the regular files under several root folders and puts them back. capture maps each
 * path to its bytes. restore first removes whatever such a map lacks, then rewrites files that are
 * missing or differ. Paths the ignore predicate accepts are skipped by both, and roots that do not
 * exist are passed over.
 */
#include "VLTTortureState.h"

#include "VLTTestSupport.h"

namespace fs = std::filesystem;

VLTTortureState::VLTTortureState(std::vector<fs::path> roots, std::function<bool(const fs::path&)> ignored)
    : _roots(std::move(roots)), _ignored(std::move(ignored)) {}

VLTTortureFiles VLTTortureState::capture() const {
  VLTTortureFiles files;
  for (const auto& root : _roots) {
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file() && !_ignored(entry.path())) files[entry.path()] = VLTReadFileBytes(entry.path());
  }
  return files;
}

void VLTTortureState::restore(const VLTTortureFiles& files) const {
  std::vector<fs::path> strays;
  for (const auto& root : _roots) {
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (_ignored(entry.path())) continue;
      const bool kept = files.contains(entry.path());
      // Folders that hold none of the kept files go too (temporary folders of a killed run).
      const bool holdsKept = entry.is_directory() && [&] {
        const auto prefix = entry.path().string() + "/";
        // Map keys compare path element by element, so a folder's files come directly after the
        // folder itself: for folder t, t/x sorts before t-b. Checking only the first key at or
        // after the folder is therefore enough.
        const auto next = files.lower_bound(entry.path());
        return next != files.end() && next->first.string().starts_with(prefix);
      }();
      if (!kept && !holdsKept) strays.push_back(entry.path());
    }
  }
  for (const auto& stray : strays) {
    std::error_code ignored;
    fs::remove_all(stray, ignored);
  }
  for (const auto& [path, bytes] : files) {
    std::error_code error;
    // Only missing or differing files are written. create_directories brings back any parent
    // folder removed as a stray above.
    if (fs::is_regular_file(path, error) && VLTReadFileBytes(path) == bytes) continue;
    fs::create_directories(path.parent_path());
    VLTWriteFileBytes(path, bytes);
  }
}
