#!/usr/bin/env bash
# The main job, until the application exists: installs what is missing, builds everything and
# runs the sealing benchmark (seal and unseal against the bare deflate + AES floor).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then bash scripts/install-deps.sh; else sudo bash scripts/install-deps.sh; fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
./build/bench/vlt_bench_payload "$@"
