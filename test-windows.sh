#!/usr/bin/env bash
# The core and tarnwick-cli cross-built for 64-bit Windows with MinGW-w64, their tests run
# under Wine through CTest, then the .msi made with wixl and tested in a Wine prefix of its
# own. Installs what is missing first.
# Where the Qt for Windows that cmake/build-qt-windows.sh makes is in its cache, the
# window tarnwick.exe and its tests are built and run too, all in build-windows-app/;
# otherwise the rest is built in build-windows/, and this says that the window was skipped.
# --build-only stops after the build and needs no Wine (package.sh uses it); it prints
# the build folder on its last line.
set -euo pipefail
cd "$(dirname "$0")"

# Wine turns Unix file names into Windows ones through the locale's character set: in the
# C locale, a test's project named outside ASCII is not found. C.UTF-8 is in every glibc
# Debian ships.
[ "$(locale charmap 2> /dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

build_only=0
[ "${1:-}" = "--build-only" ] && build_only=1

jobs="$(nproc)"

if [ "$build_only" -eq 1 ]; then
  ./deps.sh mingw
else
  ./deps.sh windows installer
fi

# The presets "windows" and "windows-app" in CMakePresets.json; warnings are errors, as
# in every CI build. The window needs the Qt for Windows of cmake/build-qt-windows.sh's
# cache, which the preset "windows-app" finds by itself.
if qt=$(cmake/build-qt-windows.sh --where); then
  preset=windows-app
  echo "Building the window for Windows too, with Qt from $qt"
else
  preset=windows
  echo "Skipped the window for Windows (tarnwick.exe and its tests): Qt for Windows is not in" \
    "its cache; ./deps.sh qt-windows builds it once, in about an hour"
fi
build=build-$preset
cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON > /dev/null
nice -n 10 cmake --build --preset "$preset" --parallel "$jobs"
if [ "$build_only" -eq 1 ]; then
  echo "$build"
  exit 0
fi

# The build made the Wine prefix in the build folder (tests/wine_prefix.sh); the test
# preset gives CTest its settings, and the .msi's test below takes them from here.
export WINEPREFIX="$PWD/$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

# One wine server for the whole run instead of one per test; it ends by itself after.
wineserver -p30 2>/dev/null || true # or one is running already
# A first start after the prefix was made can take seconds, more than CTest gives the
# listing of the tests: it happens here instead.
wine cmd.exe /c exit > /dev/null 2>&1 || true
# The preset leaves out the *Slow suites (a 100,000-level chain, a 200 MB project): they
# take minutes under Wine and test nothing that is Windows' own; they run in the Linux
# builds.
ctest --preset "$preset" --parallel "$jobs"

# The .msi as package.sh makes it, installed and removed in a Wine prefix of its own.
# Without the window, a second package with tarnwick-cli.exe in its place tests what the
# window brings: its Start-menu entry and file types.
if ! command -v wixl > /dev/null; then
  echo "Skipped the .msi's install test: wixl is not installed (./deps.sh installer adds it)"
  exit 0
fi
version=$(cat "$build/packaging/windows/version")
app="${TARNWICK_WINDOWS_APP:-$build/app/tarnwick.exe}"
echo "Testing the .msi under Wine"
msi=$(packaging/windows/make_msi.sh "$build/msi" "$build" "$app")
if [ -f "$app" ]; then
  tests/install/windows_msi_test.sh "$msi" "$version" yes
else
  tests/install/windows_msi_test.sh "$msi" "$version" no
  echo "Testing the .msi with tarnwick-cli.exe standing in for the window"
  msi=$(packaging/windows/make_msi.sh "$build/msi-stand-in" "$build" "$build/cli/tarnwick-cli.exe")
  tests/install/windows_msi_test.sh "$msi" "$version" stand-in
fi
echo "The .msi installs and uninstalls"
