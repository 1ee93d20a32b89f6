#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 30) from its seed
# corpus in fuzz/corpus/<name>/. New inputs go to a scratch folder, never into the repository.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVLT_FUZZ=ON -DVLT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --target vlt_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in build-fuzz/fuzz/vlt_fuzz_*; do [ -f "$binary" ] && [ -x "$binary" ] && targets+=("$(basename "$binary")"); done
fi

scratch=$(mktemp -d /dev/shm/vlt-fuzz-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"  # file-based targets write their files in RAM
failed=0
for target in "${targets[@]}"; do
  name=${target#vlt_fuzz_}
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "== $target: ${seconds}s"
  if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$scratch/$name-" "$corpus" 2>"$scratch/$name.log"; then
    failed=1
    tail -40 "$scratch/$name.log"
    mkdir -p build-fuzz/artifacts && cp "$scratch/$name"-* build-fuzz/artifacts/ 2>/dev/null || true
  fi
  grep -E '^stat::number_of_executed_units|DONE' "$scratch/$name.log" | tail -2
done
exit $failed
