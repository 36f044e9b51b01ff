#!/usr/bin/env bash
# The core and tarnwick-cli cross-built for 64-bit Windows with MinGW-w64 (build-windows/),
# their tests run under Wine through CTest. Installs what is missing first.
# --build-only stops after the build and needs no Wine (package.sh uses it for the zip).
set -euo pipefail
cd "$(dirname "$0")"

build_only=0
[ "${1:-}" = "--build-only" ] && build_only=1

build=build-windows
jobs="$(nproc)"

# The preset "windows" in CMakePresets.json; warnings are errors, as in every CI build.
if [ "$build_only" -eq 1 ]; then
  ./deps.sh mingw
else
  ./deps.sh windows
fi
cmake --preset windows -DCMAKE_COMPILE_WARNING_AS_ERROR=ON > /dev/null
nice -n 10 cmake --build --preset windows --parallel "$jobs"
[ "$build_only" -eq 1 ] && exit 0

# A Wine of our own inside the build folder: nothing of the user's ~/.wine is touched, and
# root may use it (Wine refuses a prefix that another user owns). No display is needed:
# the tests are console programs, and the prefix is made without any window. The test
# preset gives CTest the same settings.
export WINEPREFIX="$PWD/$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  # Without the 32-bit Wine, wineboot complains about syswow64 and fails; the 64-bit
  # prefix it leaves is whole all the same.
  wineboot --init > "$build/wineboot.log" 2>&1 || true
  wineserver --wait # the registry reaches the disk when the server ends
  [ -f "$WINEPREFIX/system.reg" ] || { cat "$build/wineboot.log" >&2; exit 1; }
fi

# One wine server for the whole run instead of one per test; it ends by itself after.
wineserver -p30 2>/dev/null || true # or one is running already
# A first start after the prefix was made can take seconds, more than CTest gives the
# listing of the tests: it happens here instead.
wine cmd.exe /c exit > /dev/null 2>&1 || true
# The preset leaves out the *Slow suites (a 100,000-level chain, a 200 MB project): they
# take minutes under Wine and test nothing that is Windows' own; they run in the Linux
# builds.
ctest --preset windows --parallel "$jobs"
