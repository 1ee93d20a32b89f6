// Benchmarks of the JPEG codec against the floor: the bare deflate + AES work on the same
// data region. Arguments: file size in bytes, compressible data (1) or scan-like noise (0).
// Real scan data is entropy coded and does not deflate, so noise is the usual case: the
// payload outgrows the region and the file grows, then shrinks back when restored.
#include "VLTBenchSupport.h"
#include "VLTCoreJPEGProcessing.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kPassword = "benchmark password";

void BM_JPEGEncode(benchmark::State& state) {
  const auto picture = VLTBenchMakeJPEG(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  VLTBenchRunOnFreshCopies(state, picture.file, picture.file.size(),
                           [](const char* path) { return VLTEncodeJPEGFileAtPath(path, kPassword); });
}

void BM_JPEGDecode(benchmark::State& state) {
  const auto picture = VLTBenchMakeJPEG(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  VLTBenchFile sealer("vlt-bench-jpeg");
  sealer.write(picture.file);
  if (VLTEncodeJPEGFileAtPath(sealer.path(), kPassword) != kVLTResultOK) {
    state.SkipWithError("could not seal the picture");
    return;
  }
  const Bytes sealed = sealer.read();
  // Throughput counts the picture's bytes, as the encoder does.
  VLTBenchRunOnFreshCopies(state, sealed, picture.file.size(),
                           [](const char* path) { return VLTDecodeJPEGFileAtPath(path, kPassword); });
}

// The floor on the same data region: what sealing and unsealing the scan data costs at least.
void BM_FloorSealForJPEG(benchmark::State& state) {
  const auto picture = VLTBenchMakeJPEG(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  const std::span<const std::uint8_t> region(picture.file.data() + picture.dataStart,
                                             picture.file.size() - picture.dataStart - 2);
  for (auto _ : state) {
    auto cipher = VLTBenchFloorSeal(region);
    benchmark::DoNotOptimize(cipher);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.file.size()));
}

void BM_FloorUnsealForJPEG(benchmark::State& state) {
  const auto picture = VLTBenchMakeJPEG(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  const std::span<const std::uint8_t> region(picture.file.data() + picture.dataStart,
                                             picture.file.size() - picture.dataStart - 2);
  const auto cipher = VLTBenchFloorSeal(region);
  for (auto _ : state) {
    auto restored = VLTBenchFloorUnseal(cipher, region.size());
    benchmark::DoNotOptimize(restored);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.file.size()));
}

void _sizes(benchmark::internal::Benchmark* bench) {
  for (std::int64_t compressible : {0, 1}) bench->Args({25 << 20, compressible});
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_JPEGEncode)->Apply(_sizes);
BENCHMARK(BM_FloorSealForJPEG)->Apply(_sizes);
BENCHMARK(BM_JPEGDecode)->Apply(_sizes);
BENCHMARK(BM_FloorUnsealForJPEG)->Apply(_sizes);
