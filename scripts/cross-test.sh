#!/usr/bin/env bash
# Builds the library and its self-contained test binary for i386, armhf,
# arm64 and s390x (big-endian) with Debian's cross compilers, runs each under
# qemu-user, and checks that every one prints the same packed texts as the
# build for this machine.
#
#   bash scripts/cross-test.sh [BUILD_ROOT]     (default build-ci/cross)
set -euo pipefail
cd "$(dirname "$0")/.."
root="${1:-build-ci/cross}"
jobs=$(nproc)

build() {  # name, extra cmake arguments...
  local dir="$root/$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICTOPAK_WERROR=ON \
    -DPICTOPAK_BUILD_TESTS=OFF -DPICTOPAK_BUILD_TOOLS=OFF -DPICTOPAK_BUILD_SELFTEST=ON \
    "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target pictopak pictopak_selftest >/dev/null
}

build native
"$root/native/tests/selftest/pictopak_selftest"
"$root/native/tests/selftest/pictopak_selftest" --texts >"$root/native.texts"

# triple, qemu program
for target in i686-linux-gnu:qemu-i386 arm-linux-gnueabihf:qemu-arm \
              aarch64-linux-gnu:qemu-aarch64 s390x-linux-gnu:qemu-s390x; do
  triple=${target%%:*}
  qemu=${target##*:}
  echo "==> $triple"
  build "$triple" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="${triple%%-*}" \
    -DCMAKE_C_COMPILER="$triple-gcc" -DCMAKE_CXX_COMPILER="$triple-g++" \
    -DCMAKE_EXE_LINKER_FLAGS=-static
  selftest="$root/$triple/tests/selftest/pictopak_selftest"
  "$qemu" "$selftest"
  "$qemu" "$selftest" --texts >"$root/$triple.texts"
  cmp "$root/native.texts" "$root/$triple.texts"
  echo "$triple: the same $(wc -l <"$root/$triple.texts") lines of packed text"
done
