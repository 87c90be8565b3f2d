#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test: the suite under g++, on
# the portable arithmetic, under clang++, then under AddressSanitizer and
# UBSan; the self-contained test binary on i386, armhf, arm64 and s390x under
# qemu-user; then builds the Debian packages and uses them, and last runs
# each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

run_suite() {  # name, extra cmake arguments...
  local dir="build-ci/$1"; shift
  echo "==> $dir"
  cmake -S . -B "$dir" -G Ninja -DPICTOPAK_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "==> clang-format"
git ls-files '*.c' '*.cpp' '*.hpp' '*.h' | xargs clang-format --dry-run -Werror

run_suite gcc -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
# The plain C++20 arithmetic that 32-bit targets and WebAssembly get.
run_suite portable -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DPICTOPAK_PORTABLE=ON \
  -DPICTOPAK_BUILD_TOOLS=OFF
run_suite clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
run_suite sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPICTOPAK_SANITIZE=ON
echo "==> cross-architecture"
bash scripts/cross-test.sh build-ci/cross
echo "==> debian packages"
WORK="$PWD/build-ci/debian" SRC="$PWD" bash tests/packaging/packaging.sh debian
echo "==> fuzzing"
bash fuzz/run-fuzzers.sh build-ci/fuzz 60
echo "==> browser tests"
bash scripts/test-web.sh build-ci/gcc
