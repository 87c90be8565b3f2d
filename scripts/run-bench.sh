#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ and runs them. Extra arguments go to
# the benchmark binary, e.g. --benchmark_filter=stage/ or
# --benchmark_min_time=1 for steadier figures.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DPICTOPAK_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
  -DPICTOPAK_BUILD_BENCHMARKS=ON -DPICTOPAK_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target pictopak_bench
build-bench/bench/pictopak_bench "$@"
