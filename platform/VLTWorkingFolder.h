// Private folders for working copies. A copy must lie on its file's own file system (the
// atomic exchange works only there) and must never meet a user's file, so each run makes a
// fresh folder ".vaultshot-<pid>-XXXXXX", readable by the user alone, with a marker file
// inside that proves it ours. A run that is killed leaves its folder behind; later runs
// remove such folders, and only those: the exact name, a real folder (never a link) owned by
// this user, the marker, and a process that has ended. Nothing is ever followed through a
// symbolic link and nothing but the files directly inside is removed.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

class VLTWorkingFolder {
 public:
  // A new folder inside the folder `place` (links to it resolved). Leftovers of ended runs in
  // `place` are removed first.
  static std::unique_ptr<VLTWorkingFolder> createIn(const std::filesystem::path& place,
                                                    std::error_code& error) noexcept;
  // Removes the files inside and the folder itself.
  ~VLTWorkingFolder();
  VLTWorkingFolder(const VLTWorkingFolder&) = delete;
  VLTWorkingFolder& operator=(const VLTWorkingFolder&) = delete;

  const std::filesystem::path& path() const noexcept { return _path; }

  // A short name for a working copy of `file` inside this folder: "<stem><extension>", the
  // file's extension kept when it is short, so that long names never grow too long.
  std::filesystem::path copyNameFor(const std::filesystem::path& file, const char* stem) const;

 private:
  explicit VLTWorkingFolder(std::filesystem::path path) : _path(std::move(path)) {}
  std::filesystem::path _path;
};

// Where the working folder for `target` (a file to be replaced, or a result to be placed)
// goes: the temporary folder when it shares the target's file system, else `fallback` (by
// default the target's own folder).
std::filesystem::path VLTWorkingFolderPlaceFor(const std::filesystem::path& target,
                                               const std::filesystem::path& fallback = {});

// Removes the working folders of ended runs in `place` (nothing else).
void VLTRemoveLeftoverWorkingFolders(const std::filesystem::path& place) noexcept;

// Removes the leftovers in the temporary folder and in every place where a working folder for
// one of `targets` would go.
void VLTRemoveLeftoverWorkingFoldersFor(std::span<const std::filesystem::path> targets) noexcept;
