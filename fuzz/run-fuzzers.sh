#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan,
# and runs each of them for a bounded time, all at once, on the generated
# seed corpus, the committed seeds (fuzz/seeds/) and the regressions. A crash, a sanitizer report or a broken
# invariant fails the run; libFuzzer's crash input is then left in the run
# directory, to be added to fuzz/regressions/.
#
# Usage: fuzz/run-fuzzers.sh [BUILD_DIR [SECONDS]]   (default build-fuzz, 60)
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build-fuzz}
seconds=${2:-60}
targets=(unpack pack big_ops image)

cmake -S . -B "$dir" -G Ninja -DPICTOPAK_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPICTOPAK_BUILD_FUZZERS=ON \
  -DPICTOPAK_BUILD_TESTS=OFF -DPICTOPAK_BUILD_TOOLS=OFF >/dev/null
fuzzers=()
for target in "${targets[@]}"; do fuzzers+=("pictopak_${target}_fuzzer"); done
cmake --build "$dir" -j "$(nproc)" --target pictopak_seed_corpus "${fuzzers[@]}"

run="$dir/fuzz-run"
rm -rf "$run"
"$dir/fuzz/pictopak_seed_corpus" "$run/seeds" >/dev/null

pids=()
for target in "${targets[@]}"; do
  corpora=("$run/$target")
  [ -d "$run/seeds/$target" ] && corpora+=("$run/seeds/$target")
  [ -d "fuzz/regressions/$target" ] && corpora+=("fuzz/regressions/$target")
  [ -d "fuzz/seeds/$target" ] && corpora+=("fuzz/seeds/$target")
  mkdir -p "$run/$target"
  "$dir/fuzz/pictopak_${target}_fuzzer" -max_total_time="$seconds" -seed=1 -rss_limit_mb=2048 \
    -max_len=4096 -timeout=30 -print_final_stats=1 -artifact_prefix="$run/$target-" \
    "${corpora[@]}" >"$run/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$run/$target.log" | tail -n 1)"
  else
    echo "fuzz $target: FAILED; the end of $run/$target.log:"
    tail -n 40 "$run/$target.log"
    status=1
  fi
done
exit "$status"
