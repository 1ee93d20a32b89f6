// Fuzzes the TIFF codec through a file: see VLTFuzzCodecHarness.h for what it checks.
#include "VLTCoreTiffProcessing.h"
#include "VLTFuzzCodecHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr VLTFuzzCodec kCodec{"tif", VLTEncodeTiffFileAtPath, VLTDecodeTiffFileAtPath};
  return VLTFuzzCodecRun(kCodec, data, size);
}
