#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then bash scripts/install-deps.sh; else sudo bash scripts/install-deps.sh; fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLT_SANITIZE=ON \
  -DVLT_BUILD_BENCHMARKS=OFF -DVLT_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-asan
export QT_QPA_PLATFORM=offscreen
# Qt and fontconfig keep some allocations for the life of the process; leaks are looked for
# by the fuzzers, where every run starts clean.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
