// Sealing and unsealing against the floor: the bare deflate + AES work on the same bytes.
// Arguments of every benchmark: size in bytes, compressible (1) or not (0).
#include "VLTBenchSupport.h"
#include "VLTCoreMainProcessing.h"

#include <benchmark/benchmark.h>

namespace {

// Both the sealing and the unsealing benchmarks use this same password, so the payload that
// BM_Unseal prepares opens with it.
constexpr const char* kPassword = "benchmark password";

// A nonzero second argument picks compressible bytes; for example, Args {1 << 20, 0} gives
// 1,048,576 random bytes.
std::vector<std::uint8_t> _input(const benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  return state.range(1) ? VLTBenchCompressibleBytes(size) : VLTBenchRandomBytes(size);
}

// The memory baseline is taken after the input exists, so the reported peak counts only what
// sealing adds. The bytes processed count the visible input, which keeps the rate comparable with
// BM_FloorSeal.
void BM_Seal(benchmark::State& state) {
  const auto visible = _input(state);
  const std::size_t baseline = VLTBenchCurrentMemory();
  VLTBenchResetPeakMemory();
  for (auto _ : state) {
    auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(visible, kPassword, 1);
    benchmark::DoNotOptimize(payload);
  }
  VLTBenchReportPeakMemory(state, baseline, visible.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * visible.size()));
}

void BM_Unseal(benchmark::State& state) {
  const auto visible = _input(state);
  // The payload is sealed once before the loop, so only unsealing is timed; this benchmark reports
  // no memory figure.
  const auto payload = *VLTCreateCompressedAndEncryptedFromVisibleCF(visible, kPassword, 1);
  for (auto _ : state) {
    auto restored = VLTCreateVisibleFromCompressedAndEncryptedCF(payload, kPassword);
    benchmark::DoNotOptimize(restored);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * visible.size()));
}

void BM_FloorSeal(benchmark::State& state) {
  const auto visible = _input(state);
  for (auto _ : state) {
    auto cipher = VLTBenchFloorSeal(visible);
    benchmark::DoNotOptimize(cipher);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * visible.size()));
}

void BM_FloorUnseal(benchmark::State& state) {
  const auto visible = _input(state);
  const auto cipher = VLTBenchFloorSeal(visible);
  for (auto _ : state) {
    // The floor's unsealing is given the original length to restore.
    auto restored = VLTBenchFloorUnseal(cipher, visible.size());
    benchmark::DoNotOptimize(restored);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * visible.size()));
}

// Registers four argument pairs: 1 MiB and then 25 MiB, each first compressible and then random.
void _sizes(benchmark::internal::Benchmark* bench) {
  for (std::int64_t size : {1 << 20, 25 << 20})
    for (std::int64_t compressible : {1, 0}) bench->Args({size, compressible});
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Seal)->Apply(_sizes);
BENCHMARK(BM_FloorSeal)->Apply(_sizes);
BENCHMARK(BM_Unseal)->Apply(_sizes);
BENCHMARK(BM_FloorUnseal)->Apply(_sizes);
