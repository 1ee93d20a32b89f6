#include "VLTBenchSupport.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <openssl/evp.h>
#include <random>
#include <stdexcept>
#include <zlib.h>

namespace {

std::atomic<std::size_t> gCurrent{0};
std::atomic<std::size_t> gPeak{0};

// Each block carries its size in front, so delete can account for it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* _track(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = gCurrent += size;
  for (std::size_t peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
  }
  return static_cast<char*>(block) + kHeader;
}

void _untrack(void* pointer) noexcept {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  gCurrent -= *static_cast<std::size_t*>(block);
  std::free(block);
}

// Keep big buffers on the heap between iterations: otherwise glibc's moving mmap threshold
// decides, run by run, which side pays fresh page faults, and the pairs compare noise.
const bool gHeapTuned = [] {
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1024 << 20);
  return true;
}();

const std::uint8_t kIV[16] = {};
const std::uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

}  // namespace

void* operator new(std::size_t size) { return _track(size); }
void* operator new[](std::size_t size) { return _track(size); }
void operator delete(void* pointer) noexcept { _untrack(pointer); }
void operator delete[](void* pointer) noexcept { _untrack(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { _untrack(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { _untrack(pointer); }

void VLTBenchResetPeakMemory() { gPeak = gCurrent.load(); }
std::size_t VLTBenchPeakMemory() { return gPeak; }
std::size_t VLTBenchCurrentMemory() { return gCurrent; }

void VLTBenchReportPeakMemory(benchmark::State& state, std::size_t baseline, std::size_t inputBytes) {
  state.counters["peak_x_input"] =
      static_cast<double>(VLTBenchPeakMemory() - baseline) / static_cast<double>(inputBytes);
}

std::vector<std::uint8_t> VLTBenchCompressibleBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::mt19937 engine(7);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t column = i % 3000;
    bytes[i] = static_cast<std::uint8_t>(column / 12 + (i / 3000) % 64 + (engine() & 7));
  }
  return bytes;
}

std::vector<std::uint8_t> VLTBenchRandomBytes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  std::mt19937 engine(seed);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(engine() >> 24);
  return bytes;
}

std::vector<std::uint8_t> VLTBenchFloorSeal(std::span<const std::uint8_t> visible) {
  z_stream stream{};
  deflateInit(&stream, 9);
  std::vector<std::uint8_t> compressed(deflateBound(&stream, visible.size()));
  stream.next_in = const_cast<Bytef*>(visible.data());
  stream.avail_in = static_cast<uInt>(visible.size());
  stream.next_out = compressed.data();
  stream.avail_out = static_cast<uInt>(compressed.size());
  deflate(&stream, Z_FINISH);
  compressed.resize(stream.total_out);
  deflateEnd(&stream);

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
  std::vector<std::uint8_t> compressed(ciphertext.size());
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int updated = 0, finished = 0;
  EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, kKey, kIV);
  EVP_DecryptUpdate(context, compressed.data(), &updated, ciphertext.data(), static_cast<int>(ciphertext.size()));
  EVP_DecryptFinal_ex(context, compressed.data() + updated, &finished);
  EVP_CIPHER_CTX_free(context);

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
