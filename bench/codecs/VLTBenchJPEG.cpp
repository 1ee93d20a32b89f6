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

void _append(Bytes& bytes, std::initializer_list<std::uint8_t> values) {
  bytes.insert(bytes.end(), values);
}

// Entropy-coded data never holds a bare FF: each one is followed by a stuffed 00.
Bytes _scanData(std::size_t size, bool compressible) {
  Bytes data = compressible ? VLTBenchCompressibleBytes(size) : VLTBenchRandomBytes(size, 11);
  for (std::size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == 0xFF) data[++i] = 0x00;
  if (!data.empty() && data.back() == 0xFF) data.back() = 0xFE;
  return data;
}

// An EXIF APP1 segment whose IFD1 points at a small thumbnail, so the scramble runs too.
Bytes _exifSegment() {
  const Bytes thumbnailScan = _scanData(8000, false);
  Bytes body = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,  // TIFF header, IFD0 at 8
                0, 0, 0, 0, 0, 14,                                      // IFD0: no entries, IFD1 at 14
                0, 2,                                                   // IFD1: offset and length
                0x02, 0x01, 0, 4, 0, 0, 0, 1, 0, 0, 0, 44,
                0x02, 0x02, 0, 4, 0, 0, 0, 1};
  const auto thumbnailLength = static_cast<std::uint32_t>(thumbnailScan.size() + 8);
  for (const int shift : {24, 16, 8, 0}) body.push_back(static_cast<std::uint8_t>(thumbnailLength >> shift));
  _append(body, {0, 0, 0, 0});
  _append(body, {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02});  // the thumbnail: SOI, a bare scan header
  body.insert(body.end(), thumbnailScan.begin(), thumbnailScan.end());
  _append(body, {0xFF, 0xD9});
  const auto length = static_cast<std::uint16_t>(body.size() + 2);
  Bytes segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  segment.insert(segment.end(), body.begin(), body.end());
  return segment;
}

struct _Picture {
  Bytes file;
  std::size_t dataStart = 0;
};

// A JPEG of `size` bytes: EXIF, one quantization table, a baseline frame header, one Huffman
// table, a scan header, then scan data up to the final FF D9.
_Picture _jpeg(std::size_t size, bool compressible) {
  _Picture picture;
  Bytes& file = picture.file;
  _append(file, {0xFF, 0xD8});
  const Bytes exif = _exifSegment();
  file.insert(file.end(), exif.begin(), exif.end());
  _append(file, {0xFF, 0xDB, 0x00, 0x43, 0x00});
  file.insert(file.end(), 64, 1);
  _append(file, {0xFF, 0xC0, 0x00, 0x11, 8, 0x0F, 0xA0, 0x0B, 0xB8, 3,  // 4000 x 3000, 3 components
                 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
  _append(file, {0xFF, 0xC4, 0x00, 0x14, 0x00, 1});
  file.insert(file.end(), 15, 0);
  _append(file, {0x00});
  _append(file, {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
  picture.dataStart = file.size();
  const Bytes scan = _scanData(size - file.size() - 2, compressible);
  file.insert(file.end(), scan.begin(), scan.end());
  _append(file, {0xFF, 0xD9});
  return picture;
}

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
  const auto picture = _jpeg(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  _runCodec(state, picture.file, [](const char* path) { return VLTEncodeJPEGFileAtPath(path, kPassword); });
}

void BM_JPEGDecode(benchmark::State& state) {
  const auto picture = _jpeg(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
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
  const auto picture = _jpeg(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  const std::span<const std::uint8_t> region(picture.file.data() + picture.dataStart,
                                             picture.file.size() - picture.dataStart - 2);
  for (auto _ : state) {
    auto cipher = VLTBenchFloorSeal(region);
    benchmark::DoNotOptimize(cipher);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.file.size()));
}

void BM_FloorUnsealForJPEG(benchmark::State& state) {
  const auto picture = _jpeg(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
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
