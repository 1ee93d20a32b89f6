// The user's folders as file-system paths, by the XDG base-directory rules (no Qt: for the
// layers below Qt; VLTFolders.h gives the same folders as QStrings). A variable that is unset, empty or
// not an absolute path is ignored, as those rules ask. Folders are named, not created; an
// empty path means the folder cannot be told.
#pragma once

#include <filesystem>

// $HOME, or the home folder of the user's account entry; empty when neither is known.
std::filesystem::path VLTHomeFolderPath() noexcept;

// Logs: $XDG_STATE_HOME, by default ~/.local/state.
std::filesystem::path VLTLogsFolderPath() noexcept;

// Application Support: $XDG_DATA_HOME, by default ~/.local/share.
std::filesystem::path VLTApplicationSupportFolderPath() noexcept;

// The temporary folder: $TMPDIR when absolute, otherwise /tmp.
std::filesystem::path VLTTemporaryFolderPath() noexcept;

// A folder kept in memory, for files that must never reach a disk: $XDG_RUNTIME_DIR when set,
// else /dev/shm when it exists; empty when there is neither.
std::filesystem::path VLTMemoryFolderPath() noexcept;
