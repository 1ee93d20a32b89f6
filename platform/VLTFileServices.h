// Copies, deletion, the atomic exchange of two files and flushing to disk. Failures come back
// as std::error_code values holding the errno (empty for success); nothing throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>
#include <system_error>

// Copies the regular file `source` to `destination`, replacing a file already there: contents,
// permission bits, modification time and the user extended attributes (Finder information
// among them, where both file systems keep them). The copy is made under a temporary name
// beside `destination` and renamed over it, so on failure `destination` is as it was.
std::error_code VLTCopyFile(const std::filesystem::path& source,
                            const std::filesystem::path& destination) noexcept;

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

// Flushes the file's (or folder's) contents and metadata to the disk.
std::error_code VLTSyncFile(const std::filesystem::path& path) noexcept;
