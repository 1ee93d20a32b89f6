/*
 * Shared benchmark support: the global operator new and delete are replaced to count live heap
 * bytes and their peak, and alongside sit synthetic input data, a bare deflate-then-AES seal with
 * its reverse as a cost floor, a synthetic JPEG builder and a scratch file.
 * VLTBenchRunOnFreshCopies ties them together. It takes the current count as a baseline and resets
 * the peak. Then, on each iteration, it rewrites the scratch file outside the timing and calls the
 * codec. Finally it reports the peak above the baseline as a multiple of the input size. The
 * counters are process-wide atomics, shared by every allocation made through the replaced
 * operators.
 */
#include "VLTBenchSupport.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <malloc.h>
#include <new>
#include <openssl/evp.h>
#include <random>
#include <stdexcept>
#include <zlib.h>

namespace {

// Bytes currently held through the replaced operators, headers excluded; gPeak is the highest
// value gCurrent has reached since the last reset.
std::atomic<std::size_t> gCurrent{0};
std::atomic<std::size_t> gPeak{0};

// Each block carries its size in front, so delete can account for it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Mallocs size plus a header, records the size in it and returns the address past the header.
// Because the header is alignof(max_align_t) bytes, the result keeps that alignment; with 16, a
// new of 100 bytes mallocs 116.
void* _track(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = gCurrent += size;
  // A failed compare_exchange_weak reloads peak. The loop therefore retries against a higher value
  // stored by another thread, and ends once peak is at least now.
  for (std::size_t peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
  }
  return static_cast<char*>(block) + kHeader;
}

// Steps back over the header to find the size _track recorded, so sized and unsized deletes
// subtract the same amount.
void _untrack(void* pointer) noexcept {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  gCurrent -= *static_cast<std::size_t*>(block);
  std::free(block);
}

// Keep big buffers on the heap between iterations: otherwise glibc's moving mmap threshold
// decides, run by run, which side pays fresh page faults, and the pairs compare noise.
const bool gHeapTuned = [] {
  // 512 << 20 is 512 MiB and 1024 << 20 is 1 GiB. Setting either value also stops glibc from
  // adjusting the mmap threshold on its own.
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1024 << 20);
  return true;
}();

const std::uint8_t kIV[16] = {};
const std::uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

}  // namespace

// Every plain and array new and delete in the program goes through the counters. The sized forms
// ignore their size argument and use the header.
void* operator new(std::size_t size) { return _track(size); }
void* operator new[](std::size_t size) { return _track(size); }
void operator delete(void* pointer) noexcept { _untrack(pointer); }
void operator delete[](void* pointer) noexcept { _untrack(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { _untrack(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { _untrack(pointer); }

// Setting the peak to the present level makes a later peak minus a baseline taken at the same
// moment measure only growth.
void VLTBenchResetPeakMemory() { gPeak = gCurrent.load(); }
std::size_t VLTBenchPeakMemory() { return gPeak; }
std::size_t VLTBenchCurrentMemory() { return gCurrent; }

void VLTBenchReportPeakMemory(benchmark::State& state, std::size_t baseline, std::size_t inputBytes) {
  // For example, a baseline of 50 MiB, a peak of 125 MiB and 25 MiB of input give 3.0.
  state.counters["peak_x_input"] =
      static_cast<double>(VLTBenchPeakMemory() - baseline) / static_cast<double>(inputBytes);
}

std::vector<std::uint8_t> VLTBenchCompressibleBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::mt19937 engine(7);
  for (std::size_t i = 0; i < count; ++i) {
    // column / 12 gives a ramp from 0 to 249 across each 3000-byte row, and the row number mod 64
    // shifts it. The engine's low three bits add noise of 0 to 7, and sums above 255 wrap in the
    // cast. The fixed seed makes every run identical.
    const std::size_t column = i % 3000;
    bytes[i] = static_cast<std::uint8_t>(column / 12 + (i / 3000) % 64 + (engine() & 7));
  }
  return bytes;
}

std::vector<std::uint8_t> VLTBenchRandomBytes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  std::mt19937 engine(seed);
  // Takes the top 8 bits of each 32-bit output.
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(engine() >> 24);
  return bytes;
}

std::vector<std::uint8_t> VLTBenchFloorSeal(std::span<const std::uint8_t> visible) {
  z_stream stream{};
  deflateInit(&stream, 9);
  // A deflateBound-sized buffer lets the single Z_FINISH call complete, after which the buffer is
  // trimmed to total_out.
  std::vector<std::uint8_t> compressed(deflateBound(&stream, visible.size()));
  stream.next_in = const_cast<Bytef*>(visible.data());
  stream.avail_in = static_cast<uInt>(visible.size());
  stream.next_out = compressed.data();
  stream.avail_out = static_cast<uInt>(compressed.size());
  deflate(&stream, Z_FINISH);
  compressed.resize(stream.total_out);
  deflateEnd(&stream);

  // CBC padding adds 1 to 16 bytes, so compressed size + 16 always fits; the buffer is then
  // trimmed to updated + finished.
  std::vector<std::uint8_t> cipher(compressed.size() + 16);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int updated = 0, finished = 0;
  EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, kKey, kIV);
  EVP_EncryptUpdate(context, cipher.data(), &updated, compressed.data(), static_cast<int>(compressed.size()));
  EVP_EncryptFinal_ex(context, cipher.data() + updated, &finished);
  EVP_CIPHER_CTX_free(context);
  cipher.resize(static_cast<std::size_t>(updated + finished));
  return cipher;
}

std::vector<std::uint8_t> VLTBenchFloorUnseal(std::span<const std::uint8_t> ciphertext,
                                              std::size_t visibleLength) {
  // CBC decryption never yields more bytes than it reads. Inflate then reads only updated +
  // finished, so the padding stays excluded.
  std::vector<std::uint8_t> compressed(ciphertext.size());
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int updated = 0, finished = 0;
  EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, kKey, kIV);
  EVP_DecryptUpdate(context, compressed.data(), &updated, ciphertext.data(), static_cast<int>(ciphertext.size()));
  EVP_DecryptFinal_ex(context, compressed.data() + updated, &finished);
  EVP_CIPHER_CTX_free(context);

  // The output buffer is exactly visibleLength, so the caller must pass the length that was
  // sealed.
  std::vector<std::uint8_t> visible(visibleLength);
  z_stream stream{};
  inflateInit(&stream);
  stream.next_in = compressed.data();
  stream.avail_in = static_cast<uInt>(updated + finished);
  stream.next_out = visible.data();
  stream.avail_out = static_cast<uInt>(visible.size());
  inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  return visible;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

void _append(Bytes& bytes, std::initializer_list<std::uint8_t> values) {
  bytes.insert(bytes.end(), values);
}

// Entropy-coded data never holds a bare FF: each one is followed by a stuffed 00.
Bytes _scanData(std::size_t size, bool compressible) {
  Bytes data = compressible ? VLTBenchCompressibleBytes(size) : VLTBenchRandomBytes(size, 11);
  // An FF at i forces byte i + 1 to 00 and skips it. A final FF has no room for a stuffed byte and
  // becomes FE.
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
  // The 8 bytes are SOI (2), the scan header (4) and EOI (2). The offset 44 above is measured from
  // the TIFF header: 8 for the header, 6 for IFD0, then 2 + 24 + 4 for IFD1.
  const auto thumbnailLength = static_cast<std::uint32_t>(thumbnailScan.size() + 8);
  for (const int shift : {24, 16, 8, 0}) body.push_back(static_cast<std::uint8_t>(thumbnailLength >> shift));
  _append(body, {0, 0, 0, 0});
  _append(body, {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02});  // the thumbnail: SOI, a bare scan header
  body.insert(body.end(), thumbnailScan.begin(), thumbnailScan.end());
  _append(body, {0xFF, 0xD9});
  // The JPEG segment length counts its own two bytes and the body, but not the marker.
  const auto length = static_cast<std::uint16_t>(body.size() + 2);
  Bytes segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  segment.insert(segment.end(), body.begin(), body.end());
  return segment;
}

}  // namespace

// A JPEG of `size` bytes: EXIF, one quantization table, a baseline frame header, one Huffman
// table, a scan header, then scan data up to the final FF D9.
VLTBenchJPEG VLTBenchMakeJPEG(std::size_t size, bool compressible) {
  VLTBenchJPEG picture;
  Bytes& file = picture.file;
  _append(file, {0xFF, 0xD8});
  const Bytes exif = _exifSegment();
  file.insert(file.end(), exif.begin(), exif.end());
  _append(file, {0xFF, 0xDB, 0x00, 0x43, 0x00});
  // DQT length 0x43 is 67: 2 for the length, 1 for the table id, and 64 entries.
  file.insert(file.end(), 64, 1);
  _append(file, {0xFF, 0xC0, 0x00, 0x11, 8, 0x0F, 0xA0, 0x0B, 0xB8, 3,  // 4000 x 3000, 3 components
                 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
  _append(file, {0xFF, 0xC4, 0x00, 0x14, 0x00, 1});
  // DHT length 0x14 is 20: 2 for the length, 1 for class and id, 16 code counts (one code of
  // length 1), and 1 symbol.
  file.insert(file.end(), 15, 0);
  _append(file, {0x00});
  _append(file, {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
  picture.dataStart = file.size();
  // Subtracting the final FF D9 as well makes the file exactly size bytes.
  const Bytes scan = _scanData(size - file.size() - 2, compressible);
  file.insert(file.end(), scan.begin(), scan.end());
  _append(file, {0xFF, 0xD9});
  return picture;
}

// The process id in the name keeps benchmark programs running at the same time from sharing a
// file.
VLTBenchFile::VLTBenchFile(const std::string& name)
    : _path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {}

VLTBenchFile::~VLTBenchFile() {
  // The error_code overload keeps the destructor from throwing when the file is already gone.
  std::error_code ignored;
  std::filesystem::remove(_path, ignored);
}

void VLTBenchFile::write(std::span<const std::uint8_t> bytes) const {
  // Truncating drops the tail of an earlier, longer copy.
  std::ofstream out(_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> VLTBenchFile::read() const {
  std::ifstream in(_path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void VLTBenchRunOnFreshCopies(benchmark::State& state, std::span<const std::uint8_t> start,
                              std::size_t processedBytes, const std::function<int(const char*)>& codec) {
  VLTBenchFile file("vlt-bench-codec");
  // Taking the baseline before resetting the peak excludes what the caller already holds, such as
  // start.
  const std::size_t baseline = VLTBenchCurrentMemory();
  VLTBenchResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    // Each call starts from the same bytes, whatever the previous call left in the file.
    file.write(start);
    state.ResumeTiming();
    if (codec(file.path()) != 0) state.SkipWithError("codec failed");
  }
  VLTBenchReportPeakMemory(state, baseline, start.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * processedBytes));
}
