// The desktop's thumbnail cache (the freedesktop thumbnail standard): file managers keep a
// small picture of every file they showed, which must go when a photo is hidden or restored.
#pragma once

#include <filesystem>

// Removes every cached thumbnail of the file (all sizes, and the failure records of every
// program) under $XDG_CACHE_HOME/thumbnails (default ~/.cache/thumbnails).
void VLTRemoveCachedThumbnails(const std::filesystem::path& file) noexcept;
