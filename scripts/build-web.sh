#!/usr/bin/env bash
# Builds the converter page: the library's sources and the pixels-to-face
# pipeline compiled into one standalone .wasm by Debian's emscripten, next to
# the hand-written module and the page, in a folder of static files.
#   bash scripts/build-web.sh [OUTPUT_DIR]     (default build-web/site)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-web/site}
objects=build-web/obj
mkdir -p "$out" "$objects"

# Every source of the library and of the pipeline, whatever their files are
# called; the page's own exports come from web/wasm/.
pipeline=imaging
mapfile -t library < <(find src -name '*.cpp' | sort)
mapfile -t pipeline_sources < <(find "$pipeline" web/wasm -name '*.cpp' | sort)

# emscripten 3.1.6 runs acorn from Debian's node modules for its JS step.
export NODE_PATH=/usr/share/nodejs

# The failure exit of the library is setjmp/longjmp, done with wasm's own
# exception instructions, at compile and link time alike.
common=(-std=c++20 -fno-exceptions -fno-rtti -sSUPPORT_LONGJMP=wasm -Wall -Wextra -Werror
        -Iinclude -Isrc -I"$pipeline")
# The codec is small at -Oz and fast enough (pack and unpack take
# microseconds). The pipeline filters every pixel of the framed square:
# at -O2 it is five times faster than at -Oz, for a few KB.
compile() {  # optimisation, sources...
  local level=$1; shift
  printf '%s\n' "$@" | xargs -P 8 -I{} sh -c \
    'source=$1; shift; emcc "$@" -c "$source" -o "$0/$(echo "$source" | tr / _).o" || exit 255' \
    "$objects" {} "$level" "${common[@]}"
}
rm -f "$objects"/*.o
compile -Oz "${library[@]}"
compile -O2 "${pipeline_sources[@]}"

# No JS glue: web/pictopak.mjs instantiates the module itself. Memory grows
# for large photos.
exports=_pictopak,_unpictopak,_ppk_framed_grey,_ppk_face_from_grey,_malloc,_free
emcc "${common[@]}" -Oz "$objects"/*.o \
  -sSTANDALONE_WASM --no-entry -sEXPORTED_FUNCTIONS="$exports" \
  -sALLOW_MEMORY_GROWTH=1 -sMALLOC=emmalloc -sWASM_BIGINT \
  -o "$out/pictopak.wasm"
cp web/index.html web/app.js web/style.css web/pictopak.mjs "$out/"
echo "built $out ($(stat -c %s "$out/pictopak.wasm") bytes of wasm)" >&2
