// Opening a picture file for reading and writing without reading it whole, for the codecs that
// only look at its first bytes or only need to know that it can be opened that way.
#pragma once

#include "VLTTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// 0 with up to `count` first bytes of the file in `head` (fewer for a shorter file); 2350 and
// 2351 from the argument checks; 2348 when the path is no regular file that can be opened for
// reading and writing, or cannot be read. The file is never written.
VLTResult VLTProbeCodecFile(const char* path, const char* password, std::size_t count,
                            std::vector<std::uint8_t>& head) noexcept;
