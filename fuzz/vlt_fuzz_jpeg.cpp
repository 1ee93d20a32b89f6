// Fuzzes the JPEG codec through a file: see VLTFuzzCodecHarness.h for what it checks.
#include "VLTCoreJPEGProcessing.h"
#include "VLTFuzzCodecHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr VLTFuzzCodec kCodec{"jpg", VLTEncodeJPEGFileAtPath, VLTDecodeJPEGFileAtPath};
  return VLTFuzzCodecRun(kCodec, data, size);
}
