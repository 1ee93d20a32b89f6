// What every file-codec fuzz target checks, whatever the format. The input is written to a file
// in $TMPDIR (RAM under scripts/fuzz.sh) and:
//  - decoded: whatever it holds, a refused file is byte for byte unchanged;
//  - encoded from a fresh copy: a refused file is byte for byte unchanged; an accepted one is
//    refused by a second encoding (sealing twice would lose the picture), left unchanged by a
//    refused decoding with a wrong password, and decoded with the right password back to the
//    input byte for byte.
// Any broken rule aborts, which libFuzzer reports as a crash with the input saved.
#pragma once

#include "VLTTypes.h"

#include <cstddef>
#include <cstdint>

struct VLTFuzzCodec {
  const char* extension;  // of the temporary file, for readable leftovers of a crashed run
  VLTResult (*encode)(const char* path, const char* password) noexcept;
  VLTResult (*decode)(const char* path, const char* password) noexcept;
};

// Runs the checks above on one input. Always returns 0, as libFuzzer expects.
int VLTFuzzCodecRun(const VLTFuzzCodec& codec, const std::uint8_t* data, std::size_t size);
