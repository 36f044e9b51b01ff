#!/usr/bin/env bash
# Makes the Debian package tarnwick_<version>_<arch>.deb in build/ (built there as
# build.sh does), and beside it tarnwick-cli-<version>-windows-x86_64.zip (tarnwick-cli
# for Windows with the README and the licence, cross-built in build-windows/) and
# tarnwick-<version>-windows-x86_64.msi (the same installed under Program Files, with
# the window when TARNWICK_WINDOWS_APP, by default build-windows-app/app/tarnwick.exe,
# has been built). Installs what each needs when missing, and prints the paths of what
# it made.
#   ./package.sh       all three
#   ./package.sh deb   the .deb alone: no cross toolchain
#   ./package.sh zip   the zip alone: MinGW-w64, but no Wine, since nothing is run
#   ./package.sh msi   the .msi alone: MinGW-w64 and wixl, no Wine either
set -euo pipefail
cd "$(dirname "$0")"

what="${1:-all}"
case "$what" in
  all | deb | zip | msi) ;;
  *) echo "usage: $0 [deb|zip|msi]" >&2; exit 2 ;;
esac

# Runs CPack with the generator $2 in the build folder $1 and prints the package it made.
cpack_in() {
  local log="$1/cpack-$2.log" package
  (cd "$1" && cpack -G "$2" > "cpack-$2.log" 2>&1) || { cat "$log" >&2; exit 1; }
  package=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$log")
  [ -f "$package" ] || { cat "$log" >&2; echo "no package was made" >&2; exit 1; }
  echo "$package"
}

# The window is built elsewhere, with a Qt for Windows: a path named on purpose must be
# there, the usual one may be missing (the .msi is then made without it).
app="${TARNWICK_WINDOWS_APP:-build-windows-app/app/tarnwick.exe}"
if [ "$what" = all ] || [ "$what" = msi ]; then
  [ -z "${TARNWICK_WINDOWS_APP:-}" ] || [ -f "$app" ] ||
    { echo "TARNWICK_WINDOWS_APP: $app is not there" >&2; exit 1; }
fi

if [ "$what" = all ] || [ "$what" = deb ]; then
  ./deps.sh package
  ./build.sh
  cpack_in build DEB
fi

if [ "$what" != deb ]; then
  mkdir -p build-windows build
  ./test-windows.sh --build-only > build-windows/package-build.log 2>&1 ||
    { tail -n 40 build-windows/package-build.log >&2; exit 1; }
fi

if [ "$what" = all ] || [ "$what" = zip ]; then
  # The packaging/ CMake code names the zip from the project's version and lays it out
  # flat: tarnwick-cli.exe, README.md, LICENSE.
  zipfile=$(cpack_in build-windows ZIP)
  mv -f "$zipfile" build/
  echo "build/$(basename "$zipfile")"
fi

if [ "$what" = all ] || [ "$what" = msi ]; then
  ./deps.sh installer
  packaging/windows/make_msi.sh build build-windows/cli/tarnwick-cli.exe "$app" | sed "s|^$PWD/||"
fi
