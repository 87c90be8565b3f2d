#!/usr/bin/env bash
# Checks the library the way its users meet it: installed into a prefix, built
# against with pkg-config and with find_package, loaded from Python, and
# built into Debian packages.
#
#   packaging.sh install|c|cpp|python|pip|debian
#
# tests/packaging/CMakeLists.txt runs the first five steps as tests and passes
# the build's settings in the environment: SRC, BUILD, WORK, PREFIX, LIBDIR,
# INCLUDEDIR, BINDIR, MANDIR, VERSION, HAS_TOOL, CMAKE, GENERATOR,
# MAKE_PROGRAM, CC, CXX, PYTHON, DEBIAN_PYTHON. The debian step needs SRC and
# WORK only.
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
  # No LD_LIBRARY_PATH: the tool's own run path finds the library.
  env -u LD_LIBRARY_PATH "$tool" --version | grep -qw "$VERSION" ||
    fail "the installed pictopak does not start, or does not report $VERSION"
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

# The Debian packages, built from a copy of the tree as the distribution
# builds them, checked by lintian, unpacked into a scratch root and used from
# there by a C host, a CMake host, the tool and the Python module. Needs only
# SRC and WORK; run by scripts/run-tests.sh, not by ctest, as it builds
# everything once more.
step_debian() {
  fresh_dir "$WORK"
  local tree=$WORK/src root=$WORK/root triplet
  triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  mkdir -p "$tree" "$root"
  (cd "$SRC" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf - --) | tar -xf - -C "$tree"

  local version
  version=$(sed -n 's/^#define PICTOPAK_VERSION_STRING "\(.*\)"$/\1/p' "$SRC/include/pictopak.h")
  [[ $(cd "$tree" && dpkg-parsechangelog -S Version) == "$version" ]] ||
    fail "debian/changelog is not at version $version of pictopak.h"

  (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
    >"$WORK/build.log" 2>&1 || fail "dpkg-buildpackage failed: $(tail -20 "$WORK/build.log")"
  local arch changes
  arch=$(dpkg-architecture -qDEB_HOST_ARCH)
  changes=$WORK/pictopak_${version}_$arch.changes
  lintian --fail-on error,warning --display-info "$changes" >"$WORK/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$WORK/lintian.log")"
  grep -E '^[EW]:' "$WORK/lintian.log" && fail "lintian reports errors or warnings"

  local lib=./usr/lib/$triplet deb pkg
  declare -A contents=(
    [libpictopak1]="$lib/libpictopak.so.$version|$lib/libpictopak.so.${version%%.*} -> libpictopak.so.$version"
    [libpictopak-dev]="./usr/include/pictopak.h|./usr/include/pictopak.hpp|$lib/libpictopak.so -> libpictopak.so.${version%%.*}|$lib/pkgconfig/pictopak.pc|$lib/cmake/pictopak/pictopakConfig.cmake|$lib/cmake/pictopak/pictopakConfigVersion.cmake|$lib/cmake/pictopak/pictopakTargets.cmake"
    [pictopak]="./usr/bin/pictopak|./usr/share/man/man1/pictopak.1.gz"
    [python3-pictopak]="./usr/lib/python3/dist-packages/pictopak/__init__.py|./usr/lib/python3/dist-packages/pictopak/py.typed"
  )
  # Once the build installs shell completions, the tool's package carries them.
  grep -rqs bash-completion/completions "$SRC/CMakeLists.txt" "$SRC/cmake" "$SRC/tools" &&
    contents[pictopak]+="|./usr/share/bash-completion/completions/pictopak"
  grep -rqs zsh/vendor-completions "$SRC/CMakeLists.txt" "$SRC/cmake" "$SRC/tools" &&
    contents[pictopak]+="|./usr/share/zsh/vendor-completions/_pictopak"
  for pkg in "${!contents[@]}"; do
    deb=$WORK/${pkg}_${version}_$arch.deb
    [[ $pkg == python3-* ]] && deb=$WORK/${pkg}_${version}_all.deb
    [[ -f $deb ]] || fail "no $pkg package built"
    local listing entry
    listing=$(dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
    IFS='|' read -ra entries <<<"${contents[$pkg]}"
    for entry in "${entries[@]}"; do
      grep -qxF -- "$entry" <<<"$listing" || fail "$entry missing from $pkg"
    done
    dpkg -x "$deb" "$root"
  done
  local depends
  depends=$(dpkg-deb -f "$WORK/pictopak_${version}_$arch.deb" Depends)
  [[ $depends == *"libpictopak1 (>= $version)"* && $depends == *libc6* ]] ||
    fail "the tool's Depends lack the library or libc: $depends"
  # Data the tool opens by a path built into it (the face detector's cascade)
  # comes from a package it depends on: shlibdeps cannot see such files. The
  # directory of each such path is looked up, as the compiler may share the
  # string's tail with another.
  local path owners
  while read -r path; do
    owners=$(dpkg -S "$(dirname "$path")" 2>/dev/null | cut -d: -f1 | tr -d ' ' | tr ',' ' ') ||
      fail "no package holds $(dirname "$path"), which the tool opens"
    grep -qwE "$(tr ' ' '|' <<<"$owners")" <<<"$depends" ||
      fail "the tool opens $path (package $owners) but does not depend on it"
  done < <(strings -a "$root/usr/bin/pictopak" | grep -oE '/usr/share/[A-Za-z0-9_.+-]+(/[A-Za-z0-9_.+-]+)+' || true)
  depends=$(dpkg-deb -f "$WORK/libpictopak-dev_${version}_$arch.deb" Depends)
  [[ $depends == *"libpictopak1 (= $version)"* ]] || fail "libpictopak-dev Depends: $depends"
  depends=$(dpkg-deb -f "$WORK/python3-pictopak_${version}_all.deb" Depends)
  [[ $depends == *"libpictopak1 (>= $version)"* && $depends == *python3* ]] ||
    fail "python3-pictopak Depends: $depends"
  # The library needs the C library only: no C++ runtime.
  depends=$(dpkg-deb -f "$WORK/libpictopak1_${version}_$arch.deb" Depends)
  [[ $depends == "libc6 "* && $depends != *","* ]] || fail "libpictopak1 Depends: $depends"
  readelf -d "$root/usr/bin/pictopak" | grep -qE 'RPATH|RUNPATH' &&
    fail "the packaged tool has a run path"

  # A C host through pkg-config, looking into the scratch root only.
  local flags
  flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/usr/lib/$triplet/pkgconfig \
    pkg-config --cflags --libs pictopak)
  # shellcheck disable=SC2086  # the flags are meant to split
  cc -Wall -Wextra -Werror "$SRC/examples/c-pkgconfig/roundtrip.c" $flags -o "$WORK/roundtrip-c"
  LD_LIBRARY_PATH=$root/usr/lib/$triplet "$WORK/roundtrip-c" <"$face" >"$WORK/out-c.txt"
  expect_round_trip "$WORK/out-c.txt"

  # A CMake host through find_package.
  cmake -S "$SRC/examples/cpp-find-package" -B "$WORK/cpp" -DCMAKE_PREFIX_PATH="$root/usr" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$WORK/cpp-configure.log"
  grep -qx "pictopak_DIR:PATH=$root/usr/lib/$triplet/cmake/pictopak" "$WORK/cpp/CMakeCache.txt" ||
    fail "find_package found pictopak outside the scratch root"
  cmake --build "$WORK/cpp" >"$WORK/cpp-build.log"
  LD_LIBRARY_PATH=$root/usr/lib/$triplet "$WORK/cpp/roundtrip" <"$face" >"$WORK/out-cpp.txt"
  expect_round_trip "$WORK/out-cpp.txt"

  # The tool, with the packaged library.
  local tool=(env LD_LIBRARY_PATH="$root/usr/lib/$triplet" "$root/usr/bin/pictopak")
  "${tool[@]}" --version | grep -qw "$version" || fail "packaged tool --version"
  "${tool[@]}" encode "$face" >"$WORK/tool.packed"
  cmp -s "$WORK/tool.packed" "$here/all-set.packed" || fail "packaged tool encodes wrongly"
  "${tool[@]}" decode "$WORK/tool.packed" | cmp -s - "$face" || fail "packaged tool decodes wrongly"
  zcat "$root/usr/share/man/man1/pictopak.1.gz" | grep -q "^\.TH PICTOPAK 1 .*\"pictopak $version\"" ||
    fail "packaged manual page is not of version $version"

  # The Python module, with Debian's interpreter.
  expect_module_works env -u PICTOPAK_LIBRARY PYTHONDONTWRITEBYTECODE=1 \
    PYTHONPATH="$root/usr/lib/python3/dist-packages" LD_LIBRARY_PATH="$root/usr/lib/$triplet" \
    /usr/bin/python3
}

# The Python module as the README installs it: pip in a scratch virtual
# environment that sees Debian's setuptools and wheel, with no index, then the
# module against the installed library.
step_pip() {
  fresh_dir "$WORK"
  cp -r "$SRC/python" "$WORK/python"  # pip builds in place; the source stays clean
  "$DEBIAN_PYTHON" -m venv --system-site-packages "$WORK/venv"
  "$WORK/venv/bin/pip" install --no-index "$WORK/python" >"$WORK/pip.log" 2>&1 ||
    fail "pip install failed: $(tail -5 "$WORK/pip.log")"
  local site
  site=$("$WORK/venv/bin/python" -c \
    'import importlib.util; print(importlib.util.find_spec("pictopak").submodule_search_locations[0])')
  [[ $site == "$WORK/venv/"* && -f $site/py.typed ]] || fail "pictopak not installed with py.typed: $site"
  expect_module_works env -u PICTOPAK_LIBRARY LD_LIBRARY_PATH="$PREFIX/$LIBDIR" "$WORK/venv/bin/python"
  # The module against the library of the build tree, by path.
  env -u LD_LIBRARY_PATH PICTOPAK_LIBRARY="$BUILD/libpictopak.so.1" "$WORK/venv/bin/python" \
    -m pictopak encode "$face" | cmp -s - "$here/all-set.packed" || fail "PICTOPAK_LIBRARY is not used"
}

# The module's promise: the example face packed and drawn, and the command
# line encoding like the tool.
expect_module_works() {  # python command...
  local drawing
  drawing=$(cd "$SRC" && "$@" -c "import pictopak; print(pictopak.Face.from_packed(pictopak.pack(open('examples/smiley.txt').read())))") ||
    fail "the module does not import or print a face"
  [[ $(wc -l <<<"$drawing") == 24 && $drawing == *$'\xe2\x96\x88'* ]] || fail "the face is not drawn: $drawing"
  "$@" -m pictopak encode "$face" | cmp -s - "$here/all-set.packed" ||
    fail "python3 -m pictopak encode differs from the library"
}

case ${1:-} in
  install | c | cpp | python | pip | debian) "step_$1" ;;
  *)
    echo "usage: packaging.sh install|c|cpp|python|pip|debian" >&2
    exit 2
    ;;
esac
