// Helpers shared by the benchmark programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace benchmark { class State; }

// Photo-like bytes: smooth gradients with a little noise, compressing to roughly a third.
std::vector<std::uint8_t> VLTBenchCompressibleBytes(std::size_t count);
// Incompressible bytes, like already-compressed picture data.
std::vector<std::uint8_t> VLTBenchRandomBytes(std::size_t count, std::uint32_t seed = 1);

// The least a seal must do: one deflate at level 9, one AES-128-CBC pass over the result.
// Returns the ciphertext. The unseal floor is one AES decryption and one inflate into a buffer
// of the known size.
std::vector<std::uint8_t> VLTBenchFloorSeal(std::span<const std::uint8_t> visible);
std::vector<std::uint8_t> VLTBenchFloorUnseal(std::span<const std::uint8_t> ciphertext,
                                              std::size_t visibleLength);

// Bytes held by operator new: tracked by the benchmark program so the peak of one call can be
// reported next to its input size.
void VLTBenchResetPeakMemory();
std::size_t VLTBenchPeakMemory();
// Sets the counter "peak_x_input": the peak of the bytes allocated during the timed loop (above
// `baseline`, so an input the benchmark holds itself is not counted), over `inputBytes`.
void VLTBenchReportPeakMemory(benchmark::State& state, std::size_t baseline, std::size_t inputBytes);
std::size_t VLTBenchCurrentMemory();

// A JPEG of `size` bytes (4000 x 3000 by its frame header): an EXIF segment with a small
// thumbnail, tables, a scan header, then scan data up to the final FF D9. Compressible scan
// data or noise, as entropy-coded data is. `dataStart` is where the scan data begins.
struct VLTBenchJPEG {
  std::vector<std::uint8_t> file;
  std::size_t dataStart = 0;
};
VLTBenchJPEG VLTBenchMakeJPEG(std::size_t size, bool compressible);

// A scratch file in the temporary folder, removed with the object.
class VLTBenchFile {
 public:
  explicit VLTBenchFile(const std::string& name);
  ~VLTBenchFile();
  VLTBenchFile(const VLTBenchFile&) = delete;
  VLTBenchFile& operator=(const VLTBenchFile&) = delete;
  const char* path() const { return _path.c_str(); }
  void write(std::span<const std::uint8_t> bytes) const;
  std::vector<std::uint8_t> read() const;

 private:
  std::filesystem::path _path;
};

// Times `codec` (given the file's path, answering 0 for success) on a fresh copy of `start` in
// every iteration; writing the copy is not timed. Reports the peak memory of the calls as a
// multiple of the file's size and `processedBytes` per iteration as the throughput.
void VLTBenchRunOnFreshCopies(benchmark::State& state, std::span<const std::uint8_t> start,
                              std::size_t processedBytes, const std::function<int(const char*)>& codec);
