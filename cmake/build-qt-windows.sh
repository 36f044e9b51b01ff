#!/usr/bin/env bash
# Qt for 64-bit Windows, cross-built with MinGW-w64 from Debian's own qt6-base source (the
# version of the host's Qt, whose moc, rcc and uic the build runs), static, with no more
# than the window needs. It goes into a cache outside the clone, so that every clone and
# every fresh build folder shares one build of about an hour:
#
#   ${TARNWICK_QT_WINDOWS_CACHE:-/var/cache/tarnwick}/qt-<version>-mingw-static-<hash>/
#
# <hash> is taken of the configure options and of the toolchain file's content, so that
# other options or another compiler setting give another prefix rather than a mix. A prefix that is there is whole: it is installed elsewhere and renamed
# last. Run again after a kill, the build goes on where ninja stopped. Prints the prefix.
# With --where it builds nothing: it prints the prefix when the cache holds it, and
# fails otherwise.
# `./deps.sh qt-windows` installs the packages it needs and runs it.
set -euo pipefail

toolchain="$(cd "$(dirname "$0")" && pwd)/mingw-w64-x86_64.cmake"
cache="${TARNWICK_QT_WINDOWS_CACHE:-/var/cache/tarnwick}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# Debian's version, 6.4.2+dfsg-10; Qt's own, 6.4.2.
debian_version="$(dpkg-query -W -f='${source:Version}' qt6-base-dev)"
version="${debian_version%%+*}"

# No more than the window needs; but the windows platform plugin does not build without
# OpenGL, nor link without Direct2D (which brings the DirectWrite font engine; only its
# own platform plugin, direct2d, is left out), and tablet input needs src/3rdparty/wintab,
# which Debian's source leaves out.
# Qt's own copies of zlib, PCRE2, HarfBuzz, FreeType and libpng are built in, and
# pkg-config is off, so that nothing of the host's Linux libraries is taken for Windows.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_pkg_config=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_zstd=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_direct2d1_1=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_opengl=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_doubleconversion=OFF
)
hash="$( { printf '%s\n' "$version" "${options[@]}"; cat "$toolchain"; } | sha256sum | cut -c1-8)"
name="qt-$version-mingw-static-$hash"
prefix="$cache/$name"
if [ -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  echo "$prefix"
  exit 0
fi
[ "${1:-}" = --where ] && exit 1

mkdir -p "$cache" 2>/dev/null || $sudo mkdir -p "$cache"
[ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"

# The source, from the same mirrors as the packages.
src="$cache/src/qt6-base-$debian_version"
"$(dirname "$0")/fetch-debian-source.sh" qt6-base "$debian_version" "$src"

build="$cache/build-$name"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}"
fi
cmake --build "$build" --parallel "$(nproc)"

# Installed at its own path below a staging folder (the paths written into Qt's files stay
# right), then moved into place in one rename.
stage="$cache/stage-$name"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" > "$build/install.log"
mv "$stage$prefix" "$prefix"
rm -rf "$stage" "$build" # 3 GB, of no more use
echo "$prefix"
