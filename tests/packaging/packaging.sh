#!/usr/bin/env bash
# Checks the library the way its users meet it: installed into a prefix, built
# against with pkg-config and with find_package, loaded from Python, and
# packed as a Debian package.
#
#   packaging.sh install|c|cpp|python|deb
#
# tests/packaging/CMakeLists.txt runs each step as a test and passes the
# build's settings in the environment: SRC, BUILD, WORK, PREFIX, LIBDIR,
# INCLUDEDIR, BINDIR, MANDIR, VERSION, HAS_TOOL, CMAKE, CPACK, GENERATOR,
# MAKE_PROGRAM, CC, CXX, PYTHON.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
face=$here/all-set.face

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The hosts print the packed text and then the face text it unpacks to.
expect_round_trip() {  # output file
  cmp -s "$1" <(cat "$here/all-set.packed" "$face") ||
    fail "$1 differs from the expected packed and unpacked face: $(head -c 300 "$1")"
}

# A text that is not a face must make the host fail.
expect_rejects_short_text() {  # command...
  if echo "0x1234," | "$@" >/dev/null 2>&1; then fail "$* accepted a short face text"; fi
}

fresh_dir() {
  rm -rf "$1"
  mkdir -p "$1"
}

check_library() {
  local lib=$PREFIX/$LIBDIR
  [[ -f $lib/libpictopak.so.$VERSION && ! -L $lib/libpictopak.so.$VERSION ]] ||
    fail "no libpictopak.so.$VERSION in $lib"
  local soname=libpictopak.so.${VERSION%%.*}
  [[ $(readlink "$lib/$soname") == "libpictopak.so.$VERSION" ]] || fail "$soname is not a link"
  [[ $(readlink "$lib/libpictopak.so") == "$soname" ]] || fail "libpictopak.so is not a link"
  readelf -d "$lib/libpictopak.so.$VERSION" | grep -q "(SONAME).*\[$soname\]" ||
    fail "SONAME of the installed library is not $soname"
}

check_headers() {
  local header=$PREFIX/$INCLUDEDIR/pictopak.h
  [[ -f $header ]] || fail "pictopak.h not installed"
  if [[ -f $SRC/include/pictopak.hpp ]]; then
    cmp -s "$SRC/include/pictopak.hpp" "$PREFIX/$INCLUDEDIR/pictopak.hpp" ||
      fail "pictopak.hpp not installed"
  fi
  local major minor patch
  IFS=. read -r major minor patch <<<"$VERSION"
  local part value
  for part in MAJOR:$major MINOR:$minor PATCH:$patch; do
    value=${part#*:}
    grep -q "^#define PICTOPAK_VERSION_${part%%:*} $value$" "$header" ||
      fail "PICTOPAK_VERSION_${part%%:*} in pictopak.h is not $value (version $VERSION)"
  done
}

check_tool() {
  [[ $HAS_TOOL == 1 ]] || return 0
  local tool=$PREFIX/$BINDIR/pictopak
  [[ -x $tool ]] || fail "pictopak tool not installed"
  grep -q "^\.TH PICTOPAK 1 .*\"pictopak $VERSION\"" "$PREFIX/$MANDIR/man1/pictopak.1" ||
    fail "manual page not installed, or not of version $VERSION"
  LD_LIBRARY_PATH=$PREFIX/$LIBDIR "$tool" --version | grep -qw "$VERSION" ||
    fail "pictopak --version does not report $VERSION"
}

check_package_files() {
  local dir=$PREFIX/$LIBDIR/cmake/pictopak f
  for f in pictopakConfig.cmake pictopakConfigVersion.cmake pictopakTargets.cmake; do
    [[ -f $dir/$f ]] || fail "$f not installed"
  done
  # The version file accepts the same major version only.
  local major=${VERSION%%.*}
  cat >"$WORK/version-check.cmake" <<EOF
foreach(wanted $major.0 $((major - 1)).9 $((major + 1)).0)
  set(PACKAGE_FIND_VERSION \${wanted})
  string(REGEX MATCH "^[0-9]+" PACKAGE_FIND_VERSION_MAJOR \${wanted})
  include("$dir/pictopakConfigVersion.cmake")
  message("\${wanted} \${PACKAGE_VERSION_COMPATIBLE}")
endforeach()
EOF
  local answers
  answers=$("$CMAKE" -P "$WORK/version-check.cmake" 2>&1 | tr '\n' ' ')
  [[ $answers == "$major.0 TRUE $((major - 1)).9 FALSE $((major + 1)).0 FALSE " ]] ||
    fail "version file is not SameMajorVersion: $answers"

  PKG_CONFIG_PATH=$PREFIX/$LIBDIR/pkgconfig pkg-config --modversion pictopak | grep -qx "$VERSION" ||
    fail "pkg-config does not report version $VERSION"
}

step_install() {
  fresh_dir "$WORK"
  rm -rf "$PREFIX"
  "$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log"
  check_library
  check_headers
  check_tool
  check_package_files
}

step_c() {
  fresh_dir "$WORK"
  local flags
  flags=$(PKG_CONFIG_PATH=$PREFIX/$LIBDIR/pkgconfig pkg-config --cflags --libs pictopak)
  [[ $flags == *"-I$PREFIX/$INCLUDEDIR"* && $flags != *"$SRC/include"* ]] ||
    fail "pkg-config flags do not point into the prefix: $flags"
  # shellcheck disable=SC2086  # the flags are meant to split
  "$CC" -Wall -Wextra -Werror "$SRC/examples/c-pkgconfig/roundtrip.c" $flags -o "$WORK/roundtrip"
  LD_LIBRARY_PATH=$PREFIX/$LIBDIR "$WORK/roundtrip" <"$face" >"$WORK/out.txt"
  expect_round_trip "$WORK/out.txt"
  expect_rejects_short_text env LD_LIBRARY_PATH="$PREFIX/$LIBDIR" "$WORK/roundtrip"
}

step_cpp() {
  fresh_dir "$WORK"
  "$CMAKE" -S "$SRC/examples/cpp-find-package" -B "$WORK/build" -G "$GENERATOR" \
    -DCMAKE_MAKE_PROGRAM="$MAKE_PROGRAM" -DCMAKE_CXX_COMPILER="$CXX" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$WORK/configure.log"
  grep -qx "pictopak_DIR:PATH=$PREFIX/$LIBDIR/cmake/pictopak" "$WORK/build/CMakeCache.txt" ||
    fail "find_package found pictopak outside $PREFIX"
  if grep -q -- "$SRC/include" "$WORK/build/compile_commands.json"; then
    fail "the example was compiled against the source tree's headers"
  fi
  "$CMAKE" --build "$WORK/build" >"$WORK/build.log"
  "$WORK/build/roundtrip" <"$face" >"$WORK/out.txt"
  expect_round_trip "$WORK/out.txt"
  expect_rejects_short_text "$WORK/build/roundtrip"
}

step_python() {
  fresh_dir "$WORK"
  LD_LIBRARY_PATH=$BUILD "$PYTHON" "$SRC/examples/python/roundtrip.py" <"$face" >"$WORK/out.txt"
  expect_round_trip "$WORK/out.txt"
  expect_rejects_short_text env LD_LIBRARY_PATH="$BUILD" "$PYTHON" "$SRC/examples/python/roundtrip.py"
}

step_deb() {
  fresh_dir "$WORK"
  "$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" ||
    fail "cpack failed: $(tail -5 "$WORK/cpack.log")"
  local debs=("$WORK"/pictopak_"$VERSION"_*.deb)
  [[ -f ${debs[0]} ]] || fail "no pictopak_${VERSION}_*.deb built"
  local deb=${debs[0]}

  [[ $(dpkg-deb -f "$deb" Package) == pictopak ]] || fail "package name"
  [[ $(dpkg-deb -f "$deb" Version) == "$VERSION" ]] || fail "package version"
  dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no dependencies found by dpkg-shlibdeps"
  [[ -n $(dpkg-deb -f "$deb" Maintainer) && -n $(dpkg-deb -f "$deb" Description) ]] ||
    fail "maintainer or description missing"

  local lib=./usr/$LIBDIR
  local listing expected=(
    "$lib/libpictopak.so.$VERSION"
    "$lib/libpictopak.so.${VERSION%%.*} -> libpictopak.so.$VERSION"
    "$lib/libpictopak.so -> libpictopak.so.${VERSION%%.*}"
    "./usr/$INCLUDEDIR/pictopak.h"
    "$lib/cmake/pictopak/pictopakConfig.cmake"
    "$lib/cmake/pictopak/pictopakConfigVersion.cmake"
    "$lib/cmake/pictopak/pictopakTargets.cmake"
    "$lib/pkgconfig/pictopak.pc"
  )
  [[ -f $SRC/include/pictopak.hpp ]] && expected+=("./usr/$INCLUDEDIR/pictopak.hpp")
  [[ $HAS_TOOL == 1 ]] && expected+=("./usr/$BINDIR/pictopak" "./usr/$MANDIR/man1/pictopak.1")
  listing=$(dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
  local entry
  for entry in "${expected[@]}"; do
    grep -qxF -- "$entry" <<<"$listing" || fail "$entry missing from the package"
  done
  # The package's pkg-config file names the packaging prefix, not the build's.
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "$lib/pkgconfig/pictopak.pc" | grep -qx 'prefix=/usr' ||
    fail "pictopak.pc in the package does not say prefix=/usr"
}

case ${1:-} in
  install | c | cpp | python | deb) "step_$1" ;;
  *)
    echo "usage: packaging.sh install|c|cpp|python|deb" >&2
    exit 2
    ;;
esac
