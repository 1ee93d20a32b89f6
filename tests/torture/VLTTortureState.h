// Every file under a few folders, kept in memory, so that a trial can start again from a known
// state of the library, the backups, the history and the temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

using VLTTortureBytes = std::vector<std::uint8_t>;
using VLTTortureFiles = std::map<std::filesystem::path, VLTTortureBytes>;

class VLTTortureState {
 public:
  // Files for which `ignored` answers true (the library's catalogue) are neither kept nor
  // removed.
  VLTTortureState(std::vector<std::filesystem::path> roots,
                  std::function<bool(const std::filesystem::path&)> ignored);

  VLTTortureFiles capture() const;
  // Makes the folders hold exactly `files` again: other files are removed, differing ones
  // rewritten.
  void restore(const VLTTortureFiles& files) const;

 private:
  std::vector<std::filesystem::path> _roots;
  std::function<bool(const std::filesystem::path&)> _ignored;
};
