// A private folder beside the file a result is meant for, so that the working copy lies on that
// file's own file system (the atomic exchange works only there) and the application's scratch
// files ("working", "gray.jpg" of thumbnail sealing) can never meet a user's file of that name.
// The folder goes with everything in it, whatever happened.
#pragma once

#include <filesystem>
#include <memory>
#include <system_error>

class VLTToolWorkspace {
 public:
  // A new folder ".vaultshot-tool-XXXXXX" in `folder`, readable by the user alone.
  static std::unique_ptr<VLTToolWorkspace> createIn(const std::filesystem::path& folder,
                                                    std::error_code& error);
  ~VLTToolWorkspace();
  VLTToolWorkspace(const VLTToolWorkspace&) = delete;
  VLTToolWorkspace& operator=(const VLTToolWorkspace&) = delete;

  const std::filesystem::path& folder() const noexcept { return _folder; }

 private:
  explicit VLTToolWorkspace(std::filesystem::path folder) : _folder(std::move(folder)) {}
  std::filesystem::path _folder;
};

// Swaps `result` into the place of `target` in one atomic step; the previous bytes, now under
// the result's name, are deleted and the folder is flushed.
std::error_code VLTToolReplaceFile(const std::filesystem::path& target, const std::filesystem::path& result);

// Moves `result` to `destination`, which must not exist yet (never overwritten), and flushes the
// folder.
std::error_code VLTToolMoveToNewFile(const std::filesystem::path& result,
                                     const std::filesystem::path& destination);
