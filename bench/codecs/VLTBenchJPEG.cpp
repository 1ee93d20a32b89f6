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

class _BenchFile {
 public:
  _BenchFile()
      : _path(std::filesystem::temp_directory_path() /
              ("vlt_bench_jpeg_" + std::to_string(getpid()) + ".jpg")) {}
  ~_BenchFile() { std::filesystem::remove(_path); }
  const char* path() const { return _path.c_str(); }

  void write(const Bytes& bytes) const {
    std::FILE* out = std::fopen(_path.c_str(), "wb");
    if (!out) return;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  Bytes read() const {
    Bytes bytes(std::filesystem::file_size(_path));
    std::FILE* in = std::fopen(_path.c_str(), "rb");
    if (!in) return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    return bytes;
  }

 private:
  std::filesystem::path _path;
};

// Runs `codec` on a fresh copy of `start` in every iteration; the copy is not timed.
template <typename Codec>
void _runCodec(benchmark::State& state, const Bytes& start, Codec codec) {
  _BenchFile file;
  const std::size_t baseline = VLTBenchCurrentMemory();
  VLTBenchResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    file.write(start);
    state.ResumeTiming();
    if (codec(file.path()) != kVLTResultOK) state.SkipWithError("codec failed");
  }
  VLTBenchReportPeakMemory(state, baseline, start.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * start.size()));
}

void BM_JPEGEncode(benchmark::State& state) {
  const auto picture = VLTBenchMakeJPEG(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  _runCodec(state, picture.file, [](const char* path) { return VLTEncodeJPEGFileAtPath(path, kPassword); });
}

void BM_JPEGDecode(benchmark::State& state) {
  const auto picture = VLTBenchMakeJPEG(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  _BenchFile sealer;
  sealer.write(picture.file);
  if (VLTEncodeJPEGFileAtPath(sealer.path(), kPassword) != kVLTResultOK) {
    state.SkipWithError("could not seal the picture");
    return;
  }
  const Bytes sealed = sealer.read();
  _runCodec(state, sealed, [](const char* path) { return VLTDecodeJPEGFileAtPath(path, kPassword); });
  // Throughput counts the picture's bytes, as the encoder does.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.file.size()));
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
