#!/usr/bin/env bash
# Main job: sets up a fresh Debian machine, builds the library and the small
# C host, and runs the host on the bundled smiley. It prints the packed text,
# then the picture unpacked from it; it fails if the picture comes back
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Build output goes to stderr, so that standard output holds only the result.
cmake -S . -B build-example -G Ninja -DPICTOPAK_BUILD_TESTS=OFF >&2
cmake --build build-example -j 8 --target pictopak_host >&2
build-example/pictopak_host examples/smiley.txt
