#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test: the suite under g++,
# again under clang++, then under AddressSanitizer and UBSan, then builds the
# Debian packages and uses them, and last runs each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

run_suite() {  # name, extra cmake arguments...
  local dir="build-ci/$1"; shift
  echo "==> $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite gcc -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
run_suite clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
run_suite sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPICTOPAK_SANITIZE=ON
echo "==> debian packages"
WORK="$PWD/build-ci/debian" SRC="$PWD" bash tests/packaging/packaging.sh debian
echo "==> fuzzing"
bash fuzz/run-fuzzers.sh build-ci/fuzz 60
echo "==> browser tests"
bash scripts/test-web.sh build-ci/gcc
