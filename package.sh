#!/usr/bin/env bash
# Installs what is missing, builds in build/ as build.sh does, and makes the Debian
# package tarnwick_<version>_<arch>.deb in build/, and beside it the Windows command line
# tarnwick-cli-<version>-windows-x86_64.zip. Prints both paths.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh package
./build.sh
(cd build && cpack -G DEB > cpack.log) || { cat build/cpack.log >&2; exit 1; }
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' build/cpack.log)
[ -f "$package" ] || { cat build/cpack.log >&2; echo "no package was made" >&2; exit 1; }
echo "$package"

# tarnwick-cli for Windows beside it: the cross build of test-windows.sh, zipped with the
# README and the licence, under the version the build's project() gives.
mkdir -p build-windows
./test-windows.sh --build-only > build-windows/package-build.log 2>&1 ||
  { tail -n 40 build-windows/package-build.log >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
[ -n "$version" ] || { echo "no version in build-windows/CMakeCache.txt" >&2; exit 1; }
zipfile="build/tarnwick-cli-$version-windows-x86_64.zip"
rm -f "$zipfile"
zip -q -j "$zipfile" build-windows/cli/tarnwick-cli.exe README.md LICENSE
echo "$zipfile"
