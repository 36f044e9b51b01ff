#!/usr/bin/env bash
# Makes the Debian package tarnwick_<version>_<arch>.deb in build-programs/ (built there by
# build.sh, with the preset "programs"), and beside it the zip for Windows (the programs
# with the README, the pages of docs/ and the licence, cross-built as test-windows.sh
# builds them: tarnwick-<version>-windows-x86_64.zip with the window where Qt for Windows
# is in its cache, else tarnwick-cli-<version>-...) and tarnwick-<version>-windows-x86_64.msi
# (the same installed for the user or for all; the window is TARNWICK_WINDOWS_APP when that
# is set). Installs what each needs when missing, and prints the paths of what it made.
#   ./package.sh       all three
#   ./package.sh deb   the .deb alone: no cross toolchain
#   ./package.sh zip   the zip alone: MinGW-w64, but no Wine, since nothing is run
#   ./package.sh msi   the .msi alone: MinGW-w64, wixl and msibuild, no Wine either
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

# A window named on purpose must be there.
if [ "$what" = all ] || [ "$what" = msi ]; then
  [ -z "${TARNWICK_WINDOWS_APP:-}" ] || [ -f "$TARNWICK_WINDOWS_APP" ] ||
    { echo "TARNWICK_WINDOWS_APP: $TARNWICK_WINDOWS_APP is not there" >&2; exit 1; }
fi

if [ "$what" = all ] || [ "$what" = deb ]; then
  ./deps.sh package
  ./build.sh
  cpack_in build-programs DEB
fi

if [ "$what" != deb ]; then
  mkdir -p build-programs
  log=build-programs/windows-package-build.log
  ./test-windows.sh --build-only > "$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
  windows=$(tail -n 1 "$log")
  # Without a Qt for Windows, the .msi is made without the window, and says so.
  app="${TARNWICK_WINDOWS_APP:-$windows/app/tarnwick.exe}"
fi

if [ "$what" = all ] || [ "$what" = zip ]; then
  # The packaging/ CMake code names the zip from the project's version and lays it out
  # flat: tarnwick-cli.exe, README.md, LICENSE.
  zipfile=$(cpack_in "$windows" ZIP)
  mv -f "$zipfile" build-programs/
  echo "build-programs/$(basename "$zipfile")"
fi

if [ "$what" = all ] || [ "$what" = msi ]; then
  ./deps.sh installer
  packaging/windows/make_msi.sh build-programs "$windows" "$app" | sed "s|^$PWD/||"
fi
