#!/usr/bin/env bash
# Makes what the Windows build's tests need beside them in BUILD_DIR, where missing: a
# Wine prefix of our own (BUILD_DIR/wine) and a Greek locale (BUILD_DIR/locale). The
# build runs it, so that `ctest --preset windows` or `windows-app` finds both; the test
# presets give CTest the same Wine settings as here.
# Usage: wine_prefix.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

# Nothing of the user's ~/.wine is touched, and root may use it (Wine refuses a prefix
# that another user owns). No display is needed: the tests are console programs, and the
# prefix is made without any window.
export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
# No Mono or Gecko to offer, and no winemenubuilder: it would copy the prefix's Start-menu
# entries and file types into the user's own desktop, where they outlive the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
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

# A Greek locale of our own, from which Wine takes the Greek code page for the test of a
# Western project on such a Windows (code_page_1253); no locale of the system changes.
if [ ! -d "$build/locale/el_GR.UTF-8" ]; then
  mkdir -p "$build/locale"
  localedef -i el_GR -f UTF-8 "$build/locale/el_GR.UTF-8" > /dev/null 2>&1 ||
    echo "Could not make the Greek locale: code_page_1253 will fail for want of it" >&2
fi
