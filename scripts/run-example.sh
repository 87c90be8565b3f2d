#!/usr/bin/env bash
# Main job: sets up a fresh Debian machine, builds the library and the
# pictopak tool, turns the bundled example picture (examples/face.png, drawn
# by examples/draw_face.py) into a face, prints its packed text and shows it
# in the terminal. It fails if the packed text does not unpack to the face
# that was imported.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Build output goes to stderr, so that standard output holds only the result.
cmake -S . -B build-example -G Ninja -DPICTOPAK_WERROR=ON -DPICTOPAK_BUILD_TESTS=OFF >&2
cmake --build build-example -j 8 --target pictopak_tool >&2
pictopak=build-example/tools/pictopak

face=$("$pictopak" import examples/face.png)
packed=$(printf '%s\n' "$face" | "$pictopak" encode)
echo "Packed text of examples/face.png:"
printf '%s\n\n' "$packed"
printf '%s\n' "$packed" | "$pictopak" show
[ "$(printf '%s\n' "$packed" | "$pictopak" decode)" = "$face" ]
