// Putting a result where it belongs: over the file it was made from, or at a new name. Results
// are made in a working folder on the file system of where they go, so both are one rename.
#pragma once

#include <filesystem>
#include <system_error>

// Renames `result` over `target` and flushes the folder: the previous bytes are gone at once
// and never stay under another name.
std::error_code VLTToolReplaceFile(const std::filesystem::path& target, const std::filesystem::path& result);

// Moves `result` to `destination`, which must not exist yet (never overwritten), and flushes the
// folder.
std::error_code VLTToolMoveToNewFile(const std::filesystem::path& result,
                                     const std::filesystem::path& destination);
