// Benchmarks of the PNG and TIFF codecs against the floor: the bare deflate + AES work on the
// data they seal. Arguments: file size in bytes, compressible data (1, the sized payload) or
// incompressible data (0, the grown payload, as for photos whose data is already compressed).
#include "VLTBenchSupport.h"
#include "VLTBinaryReader.h"
#include "VLTCorePNGProcessing.h"
#include "VLTCoreTiffProcessing.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Codec = VLTResult (*)(const char*, const char*) noexcept;

constexpr const char* kPassword = "benchmark password";
constexpr std::size_t kPNGOverhead = 8 + 25 + 12 + 12;  // signature, IHDR, IDAT frame, IEND
constexpr std::size_t kTiffStripLength = 64 * 1024;

Bytes _data(const benchmark::State& state, std::size_t size) {
  return state.range(1) ? VLTBenchCompressibleBytes(size) : VLTBenchRandomBytes(size, 3);
}

void _appendU32(Bytes& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  VLTStoreU32(out, out.size() - 4, value, VLTByteOrder::BigEndian);
}

void _appendChunk(Bytes& out, const char* type, const Bytes& data) {
  _appendU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeStart = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  _appendU32(out, crc(out.data() + typeStart, out.size() - typeStart));
}

// One IHDR, one IDAT holding the whole image stream, one IEND.
Bytes _makePNG(const Bytes& imageStream) {
  Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  _appendU32(header, 4096);
  _appendU32(header, 2048);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  _appendChunk(file, "IHDR", header);
  _appendChunk(file, "IDAT", imageStream);
  _appendChunk(file, "IEND", {});
  return file;
}

// Big-endian: header, IFD0 right after it, the strip arrays, then the strips back to back, so a
// grown payload moves every strip.
Bytes _makeTiff(const Bytes& pixels) {
  const std::size_t strips = (pixels.size() + kTiffStripLength - 1) / kTiffStripLength;
  constexpr std::uint16_t kEntries = 2;
  const std::size_t arrays = 8 + 2 + kEntries * 12 + 4;
  const std::size_t firstStrip = arrays + 8 * strips;
  Bytes file(firstStrip);
  const auto order = VLTByteOrder::BigEndian;
  file[0] = file[1] = 'M';
  VLTStoreU16(file, 2, 42, order);
  VLTStoreU32(file, 4, 8, order);
  VLTStoreU16(file, 8, kEntries, order);
  const std::uint16_t tags[kEntries] = {273, 279};
  for (std::size_t index = 0; index < kEntries; ++index) {
    const std::size_t entry = 10 + 12 * index;
    VLTStoreU16(file, entry, tags[index], order);
    VLTStoreU16(file, entry + 2, 4, order);
    VLTStoreU32(file, entry + 4, static_cast<std::uint32_t>(strips), order);
    VLTStoreU32(file, entry + 8, static_cast<std::uint32_t>(arrays + 4 * strips * index), order);
  }
  for (std::size_t k = 0; k < strips; ++k) {
    const std::size_t length = std::min(kTiffStripLength, pixels.size() - k * kTiffStripLength);
    VLTStoreU32(file, arrays + 4 * k, static_cast<std::uint32_t>(firstStrip + k * kTiffStripLength), order);
    VLTStoreU32(file, arrays + 4 * (strips + k), static_cast<std::uint32_t>(length), order);
  }
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// Times `codec` on a fresh copy of `start` per iteration; reports the sealed data's bytes per
// second and the peak memory held during the calls, as a multiple of the file's size.
void _runCodec(benchmark::State& state, Codec codec, const Bytes& start, std::size_t dataBytes) {
  VLTBenchRunOnFreshCopies(state, start, dataBytes, [codec](const char* path) { return codec(path, kPassword); });
}

Bytes _sealed(Codec encoder, const Bytes& plain) {
  VLTBenchFile file("vlt-bench-pngtiff");
  file.write(plain);
  if (encoder(file.path(), kPassword) != kVLTResultOK) return {};
  return file.read();
}

void BM_PNGEncode(benchmark::State& state) {
  const auto data = _data(state, static_cast<std::size_t>(state.range(0)) - kPNGOverhead);
  _runCodec(state, &VLTEncodePNGFileAtPath, _makePNG(data), data.size());
}

void BM_PNGDecode(benchmark::State& state) {
  const auto data = _data(state, static_cast<std::size_t>(state.range(0)) - kPNGOverhead);
  _runCodec(state, &VLTDecodePNGFileAtPath, _sealed(&VLTEncodePNGFileAtPath, _makePNG(data)), data.size());
}

std::size_t _tiffPixelBytes(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0)) * 99 / 100;  // the rest is header, IFD0, arrays
}

void BM_TiffEncode(benchmark::State& state) {
  const auto data = _data(state, _tiffPixelBytes(state));
  _runCodec(state, &VLTEncodeTiffFileAtPath, _makeTiff(data), data.size());
}

void BM_TiffDecode(benchmark::State& state) {
  const auto data = _data(state, _tiffPixelBytes(state));
  _runCodec(state, &VLTDecodeTiffFileAtPath, _sealed(&VLTEncodeTiffFileAtPath, _makeTiff(data)), data.size());
}

// The floor on data of the same size as the PNG's image stream.
void BM_PNGTiffFloorSeal(benchmark::State& state) {
  const auto data = _data(state, static_cast<std::size_t>(state.range(0)) - kPNGOverhead);
  for (auto _ : state) benchmark::DoNotOptimize(VLTBenchFloorSeal(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_PNGTiffFloorUnseal(benchmark::State& state) {
  const auto data = _data(state, static_cast<std::size_t>(state.range(0)) - kPNGOverhead);
  const auto cipher = VLTBenchFloorSeal(data);
  for (auto _ : state) benchmark::DoNotOptimize(VLTBenchFloorUnseal(cipher, data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void _sizes(benchmark::internal::Benchmark* bench) {
  for (std::int64_t compressible : {1, 0}) bench->Args({25 << 20, compressible});
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

}  // namespace

BENCHMARK(BM_PNGTiffFloorSeal)->Apply(_sizes);
BENCHMARK(BM_PNGEncode)->Apply(_sizes);
BENCHMARK(BM_TiffEncode)->Apply(_sizes);
BENCHMARK(BM_PNGTiffFloorUnseal)->Apply(_sizes);
BENCHMARK(BM_PNGDecode)->Apply(_sizes);
BENCHMARK(BM_TiffDecode)->Apply(_sizes);
