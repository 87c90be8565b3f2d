#!/usr/bin/env bash
# Compares the benchmarks of this tree with those of an earlier commit, in
# one interleaved run: the two binaries take turns, each pinned to the same
# core, so that a busy machine slows both alike. Prints, per benchmark, the
# median over the rounds of each run's median time per face, and their ratio.
#
# With "portable" for BASE_COMMIT it compares this tree's native build
# (before) with its portable arithmetic (after, -DPICTOPAK_PORTABLE=ON).
#
# Usage: scripts/compare-bench.sh BASE_COMMIT|portable [ROUNDS [CPU]]   (default 5, 1)
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:?usage: scripts/compare-bench.sh BASE_COMMIT [ROUNDS [CPU]]}
rounds=${2:-5}
cpu=${3:-1}
work=build-compare

build() {  # source dir, build dir, extra cmake arguments...
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DPICTOPAK_BUILD_BENCHMARKS=ON \
    -DPICTOPAK_BUILD_TESTS=OFF -DPICTOPAK_BUILD_TOOLS=OFF "${@:3}" >/dev/null
  cmake --build "$2" --target pictopak_bench -j 8 >/dev/null
}

if [[ $base == portable ]]; then
  before=native after=portable
  build . "$work/native" -DPICTOPAK_PORTABLE=OFF
  build . "$work/portable" -DPICTOPAK_PORTABLE=ON
else
  before=base after=head
  # The extracted files carry their commit's times, often older than the
  # objects of an earlier base, which make would then keep: build afresh.
  rm -rf "$work/base-src" "$work/base"
  mkdir -p "$work/base-src"
  git archive "$base" | tar -x -C "$work/base-src"
  build "$work/base-src" "$work/base" -DPICTOPAK_PORTABLE=OFF
  build . "$work/head" -DPICTOPAK_PORTABLE=OFF
fi

/usr/bin/python3 - "$work/$before/bench/pictopak_bench" "$work/$after/bench/pictopak_bench" \
  "$rounds" "$cpu" <<'EOF'
import json, statistics, subprocess, sys

before, after, rounds, cpu = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
times = {before: {}, after: {}}
for _ in range(rounds):
    for binary in (before, after):
        out = subprocess.run(["taskset", "-c", cpu, binary, "--benchmark_min_time=0.1",
                              "--benchmark_format=json"],
                             capture_output=True, text=True, check=True).stdout
        for b in json.loads(out)["benchmarks"]:
            name = b["name"].replace("/manual_time", "")
            times[binary].setdefault(name, []).append(b["median"] * 1e6)
print(f"{'benchmark (median per face)':36s} {'before us':>10s} {'after us':>10s} {'ratio':>7s}")
for name in list(times[before]) + [n for n in times[after] if n not in times[before]]:
    b = statistics.median(times[before][name]) if name in times[before] else None
    a = statistics.median(times[after][name]) if name in times[after] else None
    show = lambda t: f"{t:10.2f}" if t is not None else f"{'-':>10s}"
    ratio = f"{a / b:7.2f}" if a is not None and b is not None else f"{'-':>7s}"
    print(f"{name:36s} {show(b)} {show(a)} {ratio}")
EOF
