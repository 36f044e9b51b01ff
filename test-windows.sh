#!/usr/bin/env bash
# The core and tarnwick-cli cross-built for 64-bit Windows with MinGW-w64 (build-windows/),
# their tests run under Wine through CTest. Installs what is missing first.
# --build-only stops after the build (package.sh uses it for the zip).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++-mingw-w64-x86-64-posix wine wine64 libgtest-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=build-windows
jobs="$(nproc)"

# A Wine of our own inside the build folder: nothing of the user's ~/.wine is touched, and
# root may use it (Wine refuses a prefix that another user owns). No display is needed:
# the tests are console programs, and the prefix is made without any window.
mkdir -p "$build"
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
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTARNWICK_BUILD_APP=OFF -DTARNWICK_BUILD_BENCH=OFF \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
nice -n 10 cmake --build "$build" --parallel "$jobs"
[ "${1:-}" = "--build-only" ] && exit 0

# One wine server for the whole run instead of one per test; it ends by itself after.
wineserver -p30 2>/dev/null || true # or one is running already
# A first start after the prefix was made can take seconds, more than CTest gives the
# listing of the tests: it happens here instead.
wine cmd.exe /c exit > /dev/null 2>&1 || true
# The *Slow suites (a 100,000-level chain, a 200 MB project) take minutes under Wine and
# test nothing that is Windows' own; they run in the Linux builds.
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --exclude-regex 'Slow\.')
