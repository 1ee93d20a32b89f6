// Copies, deletion, the atomic exchange of two files and flushing to disk. Failures come back
// as std::error_code values holding the errno (empty for success); nothing throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

// Copies the regular file `source` to `destination`, replacing a file already there: contents
// and the attributes VLTCopyFileAttributes gives (Finder information among them, where both
// file systems keep user attributes). The copy is made under a temporary name
// beside `destination` and renamed over it, so on failure `destination` is as it was.
std::error_code VLTCopyFile(const std::filesystem::path& source,
                            const std::filesystem::path& destination) noexcept;

// Copies the contents of the regular file `source` to `destination`, replacing a file already
// there, as a file only its owner may read or write (0600): for copies of private pictures,
// whatever the original allows. Made under a temporary name beside `destination`, flushed to
// the disk and renamed over it, so on failure `destination` is as it was.
std::error_code VLTCopyFilePrivately(const std::filesystem::path& source,
                                     const std::filesystem::path& destination) noexcept;

struct VLTKeptAttributes {
  std::error_code error;
  bool ownerKept = true;  // false: we may not give the copy the original's owner or group
};

// Gives `copy` what its `original` has besides the contents, so that a file replaced by a
// copy looks the same to photo managers and backups: owner and group where permitted,
// permission bits, extended attributes (access lists among them) but `except`, access and
// modification times. `accessedBefore`, when given, is the access time to keep: the original's
// own has changed since when it was read for the copy.
VLTKeptAttributes VLTCopyFileAttributes(const std::filesystem::path& original, const std::filesystem::path& copy,
                                        std::string_view except = {},
                                        std::optional<timespec> accessedBefore = std::nullopt) noexcept;

// Removes the file (not a folder). A missing file is an error (ENOENT).
std::error_code VLTDeleteFile(const std::filesystem::path& path) noexcept;

// Swaps the two files in one atomic step: afterwards each name holds what the other held.
// Both must be on one file system: across file systems the error is EXDEV and neither file
// changes, so keep a temporary copy on its target's file system.
std::error_code VLTExchangeFiles(const std::filesystem::path& first,
                                 const std::filesystem::path& second) noexcept;

// The whole contents of a regular file; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> VLTReadFileContents(const std::filesystem::path& path) noexcept;

// Replaces the contents of the regular file `target` by `bytes` in one atomic step: they are
// written to `scratch` (a path in the target's folder, replaced if it exists), flushed, given
// the target's permission bits, and renamed over the target. On failure the target is as it
// was and `scratch` is removed.
std::error_code VLTReplaceFileContents(const std::filesystem::path& target,
                                       std::span<const std::uint8_t> bytes,
                                       const std::filesystem::path& scratch) noexcept;

// Makes the new file `path` (never an existing one, never through a link) readable by the user
// alone, with `bytes`, flushed to the disk. On failure nothing is left at `path`.
std::error_code VLTWriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) noexcept;

// Flushes the file's (or folder's) contents and metadata to the disk.
std::error_code VLTSyncFile(const std::filesystem::path& path) noexcept;
