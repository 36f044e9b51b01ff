#!/usr/bin/env bash
# libarchive for 64-bit Windows, cross-built with MinGW-w64 from Debian's own source (the
# version of the host's libarchive-dev, so that both builds write archives alike), static,
# with no more than writing and reading zip, tar, gzip and xz needs: zlib is Debian's
# libz-mingw-w64-dev, liblzma is built here from Debian's xz-utils source into the same
# prefix. It goes into the cache that Qt for Windows uses, outside the clone:
#
#   ${TARNWICK_QT_WINDOWS_CACHE:-/var/cache/tarnwick}/libarchive-<version>-mingw-static-<hash>/
#
# <hash> is taken of both versions, the options and the toolchain file's content, so that
# another setting gives another prefix rather than a mix. A prefix that is there is whole:
# it is installed elsewhere and renamed last. It takes a few minutes. Prints the prefix.
# With --where it builds nothing: it prints the prefix when the cache holds it, and fails
# otherwise.
# `./deps.sh mingw` (and `windows`) installs the packages it needs and runs it.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
toolchain="$here/mingw-w64-x86_64.cmake"
cache="${TARNWICK_QT_WINDOWS_CACHE:-/var/cache/tarnwick}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
mingw=/usr/x86_64-w64-mingw32

# Debian's version, 3.6.2-1+deb12u5; libarchive's own, 3.6.2.
archive_debian_version="$(dpkg-query -W -f='${source:Version}' libarchive-dev)"
version="${archive_debian_version%-*}"
# liblzma is not tied to anything on the host, and the archive keeps only the newest
# revision of a source: the prefix is named for the upstream version of the host's xz
# (5.4.1), and built from the newest Debian revision of it, security fixes included.
xz_debian_version="$(dpkg-query -W -f='${source:Version}' liblzma-dev)"
xz_version="${xz_debian_version%-*}"

# liblzma alone: not the xz tools, their manual pages or translations (the targets built
# and the component installed below see to that), nor its tests.
xz_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_TESTING=OFF
)
# Only the library (not bsdtar, bsdcpio or bsdcat) and its static form alone (the target
# built below), with zlib and liblzma and nothing else: no crypto (encrypted zips are
# neither written nor read), no other compressors, no XML (xar), no iconv (on Windows the
# names are converted through the system's code pages), no ACLs or extended attributes,
# and no regular expressions (only bsdtar's -s takes them).
# Debian's zlib is the static one, and it takes the default calling convention: the check
# that would ask by running a program, which needs Wine, is answered here.
archive_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF
  -DENABLE_ZLIB=ON -DENABLE_LZMA=ON
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF
  -DENABLE_BZip2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF -DENABLE_LIBB2=OFF
  -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF
  -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DPOSIX_REGEX_LIB=NONE
  -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a"
  -DZLIB_WINAPI_EXITCODE=1
)
hash="$( { printf '%s\n' "$archive_debian_version" "$xz_version" "${xz_options[@]}" \
           "${archive_options[@]}"; cat "$toolchain"; } | sha256sum | cut -c1-8)"
name="libarchive-$version-mingw-static-$hash"
prefix="$cache/$name"
if [ -f "$prefix/lib/libarchive.a" ]; then
  echo "$prefix"
  exit 0
fi
[ "${1:-}" = --where ] && exit 1

mkdir -p "$cache" 2>/dev/null || $sudo mkdir -p "$cache"
[ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"
xz_src="$cache/src/xz-utils-$xz_version"
archive_src="$cache/src/libarchive-$archive_debian_version"
"$here/fetch-debian-source.sh" xz-utils "" "$xz_src"
# The version the source's newest changelog entry names, 5.4.1-1+deb12u2.
xz_source_version="$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$xz_src/debian/changelog")"
if [ "${xz_source_version%-*}" != "$xz_version" ]; then
  echo "build-libarchive-windows.sh: Debian's newest xz-utils source is not of xz $xz_version" >&2
  exit 1
fi
"$here/fetch-debian-source.sh" libarchive "$archive_debian_version" "$archive_src"

# liblzma first, installed at its own path below the staging folder, where libarchive's
# build then finds it; everything is moved into place in one rename at the end.
build="$cache/build-$name"
stage="$cache/stage-$name"
rm -rf "$stage"
if [ ! -f "$build/xz/build.ninja" ]; then
  cmake -S "$xz_src" -B "$build/xz" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${xz_options[@]}" > "$build-xz-configure.log"
fi
cmake --build "$build/xz" --parallel "$(nproc)" --target liblzma
DESTDIR="$stage" cmake --install "$build/xz" --component liblzma_Development > /dev/null

# The static library is to be linked with LIBLZMA_STATIC and LZMA_API_STATIC defined,
# which libarchive's own check finds by itself.
if [ ! -f "$build/libarchive/build.ninja" ]; then
  cmake -S "$archive_src" -B "$build/libarchive" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${archive_options[@]}" \
    -DLIBLZMA_INCLUDE_DIR="$stage$prefix/include" -DLIBLZMA_LIBRARY="$stage$prefix/lib/liblzma.a" \
    > "$build-libarchive-configure.log"
fi
cmake --build "$build/libarchive" --parallel "$(nproc)" --target archive_static
# By hand, since its install rule wants the DLL built too. Named as on Linux: this prefix
# holds no import library it could be mistaken for.
install -D -m 644 "$build/libarchive/libarchive/libarchive_static.a" "$stage$prefix/lib/libarchive.a"
install -m 644 "$archive_src/libarchive/archive.h" "$archive_src/libarchive/archive_entry.h" \
  "$stage$prefix/include/"
# Their licences, for whoever ships a program linked with them.
install -D -m 644 "$archive_src/COPYING" "$stage$prefix/share/doc/libarchive/COPYING"
install -D -m 644 "$xz_src/COPYING" "$stage$prefix/share/doc/xz/COPYING"
echo "$xz_source_version" > "$stage$prefix/share/doc/xz/debian-version"

mv "$stage$prefix" "$prefix"
rm -rf "$stage" "$build" "$build"-*-configure.log
echo "$prefix"
