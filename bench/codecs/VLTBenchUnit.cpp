// The whole processing unit on one JPEG (access points, type detection, the destination copy,
// sealing, the flush to disk, release) against the bare JPEG encoder on the same file in the
// same folder: what the unit adds to sealing. Arguments: file size in bytes.
#include "VLTBenchSupport.h"
#include "VLTCoreJPEGProcessing.h"
#include "VLTCoreProcessingUnit.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr const char* kPassword = "benchmark password";

// A private folder holding the source picture; removed with everything in it.
class _UnitFolder {
 public:
  explicit _UnitFolder(const std::vector<std::uint8_t>& picture)
      : _path(fs::temp_directory_path() / ("vlt_bench_unit_" + std::to_string(getpid()))) {
    fs::create_directories(_path / "temp");
    _write(source(), picture);
  }
  ~_UnitFolder() {
    std::error_code ignored;
    fs::remove_all(_path, ignored);
  }
  fs::path source() const { return _path / "photo.jpg"; }
  fs::path destination() const { return _path / "temp" / "photo.jpg"; }

  static void _write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }

 private:
  fs::path _path;
};

VLTResult _encryptThroughTheUnit(const fs::path& source, const fs::path& destination) {
  VLTAccessPointOwner from(VLTAccessPointCreateAtURL(source, kVLTAccessPointSource, nullptr, false));
  const auto properties = VLTAccessPointCopyProperties(from.get());
  VLTAccessPointOwner to(VLTAccessPointCreateAtURL(destination, kVLTAccessPointDestination,
                                                   properties ? &*properties : nullptr, false));
  VLTProcessingUnitOwner unit(VLTProcessingUnitCreateWithAccessPointsAndType(
      from.get(), to.get(), kVLTOperationEncrypt, kPassword));
  return VLTProcessingUnitDoOperation(unit.get());
}

void BM_UnitJPEGEncrypt(benchmark::State& state) {
  const auto picture = VLTBenchMakeJPEG(static_cast<std::size_t>(state.range(0)), false);
  const _UnitFolder folder(picture.file);
  const std::size_t baseline = VLTBenchCurrentMemory();
  VLTBenchResetPeakMemory();
  for (auto _ : state) {
    if (_encryptThroughTheUnit(folder.source(), folder.destination()) != kVLTResultOK) {
      state.SkipWithError("the unit failed");
    }
  }
  VLTBenchReportPeakMemory(state, baseline, picture.file.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.file.size()));
}

// The bare encoder on a fresh copy at the destination's place; the copy is not timed.
void BM_UnitJPEGEncryptBareCodec(benchmark::State& state) {
  const auto picture = VLTBenchMakeJPEG(static_cast<std::size_t>(state.range(0)), false);
  const _UnitFolder folder(picture.file);
  const std::size_t baseline = VLTBenchCurrentMemory();
  VLTBenchResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    _UnitFolder::_write(folder.destination(), picture.file);
    state.ResumeTiming();
    if (VLTEncodeJPEGFileAtPath(folder.destination().c_str(), kPassword) != kVLTResultOK) {
      state.SkipWithError("codec failed");
    }
  }
  VLTBenchReportPeakMemory(state, baseline, picture.file.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.file.size()));
}

void _size(benchmark::internal::Benchmark* bench) {
  bench->Arg(25 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_UnitJPEGEncrypt)->Apply(_size);
BENCHMARK(BM_UnitJPEGEncryptBareCodec)->Apply(_size);
