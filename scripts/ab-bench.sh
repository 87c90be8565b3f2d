#!/usr/bin/env bash
# Compares this tree with an earlier commit inside one process
# (bench/ab_timer.cpp): finer than scripts/compare-bench.sh on a busy
# machine, as both builds run within milliseconds of each other on the same
# core. Both are Release builds of the static library; the base's symbols
# are renamed with objcopy so that the two link into one program.
#
# Usage: scripts/ab-bench.sh BASE_COMMIT [ROUNDS [CPU]]   (default 20, 1)
# With PORTABLE=ON in the environment both builds take the portable
# arithmetic (-DPICTOPAK_PORTABLE=ON), in a build folder of their own.
# With DEBIAN=ON both are built as the Debian package builds them: no build
# type, dpkg-buildflags' -O2 flags (debian/rules), in a folder of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:?usage: scripts/ab-bench.sh BASE_COMMIT [ROUNDS [CPU]]}
rounds=${2:-20}
cpu=${3:-1}
portable=${PORTABLE:-OFF}
work=build-compare/ab
[[ $portable == ON ]] && work=build-compare/ab-portable
type=(-DCMAKE_BUILD_TYPE=Release)
if [[ ${DEBIAN:-OFF} == ON ]]; then
  work=$work-debian
  type=(-DCMAKE_BUILD_TYPE=None
    "-DCMAKE_CXX_FLAGS=-g -O2 -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2")
fi

build() {  # source dir, build dir; leaves the static library as $2/static.a
  cmake -S "$1" -B "$2" "${type[@]}" -DPICTOPAK_BUILD_TESTS=OFF \
    -DPICTOPAK_BUILD_TOOLS=OFF -DPICTOPAK_PORTABLE="$portable" >/dev/null 2>&1
  # Older commits name their static library pictopak_static.
  local target
  for target in pictopak_test_internals pictopak_static; do
    if cmake --build "$2" --target "$target" -j 6 >/dev/null 2>&1; then
      cp "$2/lib$target.a" "$2/static.a"
      return
    fi
  done
  echo "ab-bench: no static library target in $1" >&2
  exit 1
}

# As in compare-bench.sh, the base is built afresh every time.
rm -rf "$work/base-src" "$work/base"
mkdir -p "$work/base-src"
git archive "$base" | tar -x -C "$work/base-src"
build "$work/base-src" "$work/base"
build . "$work/head"

nm --defined-only -g "$work/base/static.a" |
  awk 'NF == 3 { print $3 " A_" $3 }' | sort -u >"$work/renames"
objcopy --redefine-syms="$work/renames" "$work/base/static.a" \
  "$work/base-renamed.a"
g++ -O2 -std=c++20 -Iinclude -Isrc -Ibench bench/ab_timer.cpp bench/corpus.cpp \
  "$work/head/static.a" "$work/base-renamed.a" -o "$work/ab_timer"
taskset -c "$cpu" "$work/ab_timer" "$rounds"
