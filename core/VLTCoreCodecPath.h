// The codec path of the processing unit: the destination becomes a copy of the source, which a
// codec then seals or unseals in place. The copy is flushed to disk before success is reported,
// so a later exchange into the library never swaps in bytes that are not yet on disk. On any
// failure the copy is removed: a failed run leaves no file at the destination.
#pragma once

#include "VLTCoreCodecDispatch.h"
#include "VLTTypes.h"

#include <filesystem>
#include <system_error>

// Replaces whatever is at `destination` by a copy of `source` and clears the copy's custom-icon
// flag, so the copy never shows the source's icon. The first failing step's error; EEXIST when
// both paths name the same file (nothing is touched then).
std::error_code _VLTPrepareDestinationAsSourceCopy(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination) noexcept;

// 0 with the rewritten copy on disk; 2346 the copy cannot be made, 2350 no absolute path for
// it, the codec's own result, 2348 the copy cannot be flushed. The source is never written.
VLTResult VLTRunCodecPath(const std::filesystem::path& source, const std::filesystem::path& destination,
                          VLTCodecFunction codec, const char* password) noexcept;
