// Fuzzes the PNG codec through a file: see VLTFuzzCodecHarness.h for what it checks.
#include "VLTCorePNGProcessing.h"
#include "VLTFuzzCodecHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr VLTFuzzCodec kCodec{"png", VLTEncodePNGFileAtPath, VLTDecodePNGFileAtPath};
  return VLTFuzzCodecRun(kCodec, data, size);
}
