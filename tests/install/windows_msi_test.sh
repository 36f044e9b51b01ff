#!/usr/bin/env bash
# Installs the Windows Installer package silently, as an administrator or a policy would,
# into a Wine prefix made for this run alone, and checks what it leaves: exactly the
# expected files under Program Files, the installed tarnwick-cli reporting VERSION and
# copying a project written as Windows tools write it, the Programs and Features entry,
# and, when the package holds the window (WINDOW yes), the installed window coming up
# with a project and staying up, the Start-menu entry and the .veb and .cif file types;
# none of them when not (no). Then uninstalls it silently and checks
# that all of that is gone.
# Usage: windows_msi_test.sh MSI VERSION WINDOW
set -euo pipefail
msi=$(realpath "$1") version=$2 window=$3
case "$window" in
  yes | no) runs_window=$window ;;
  stand-in) window=yes runs_window=no ;;
  *) echo "WINDOW is yes, stand-in or no, not '$window'" >&2; exit 2 ;;
esac

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# The server of this prefix alone is ended, then the prefix goes with the rest.
trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
# A Wine program's output without the CR of its line ends.
run() { wine "$@" | tr -d '\r'; }

# As test-windows.sh makes its prefix: wineboot fails without the 32-bit Wine, leaving a
# whole 64-bit prefix all the same.
wineboot --init > "$work/wineboot.log" 2>&1 || true
wineserver --wait
[ -f "$WINEPREFIX/system.reg" ] || { cat "$work/wineboot.log" >&2; echo "FAIL: no Wine prefix was made" >&2; exit 1; }
# One server for the prefix until 30 s after its last program, rather than one that ends
# 3 s after each and may be on its way out as the next one starts.
wineserver -p30

programs="$WINEPREFIX/drive_c/Program Files/Tarnwick"
uninstall_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The Programs and Features key whose DisplayName is Tarnwick, if there is one.
uninstall_entry() {
  run reg query "$uninstall_keys" /s | awk '/^HKEY_/ { key = $0 } /^ +DisplayName +REG_SZ +Tarnwick$/ { print key }'
}
# Wine puts a per-machine product's Start-menu entries in the user's own menu, where
# Windows puts them in the one of all users: either will do.
shortcuts() { find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Tarnwick.lnk'; }

wine msiexec /i "$(winepath -w "$msi")" /qn || { echo "FAIL: msiexec /i ended with status $?" >&2; exit 1; }

# Nothing missing and nothing extra.
expected=(LICENSE README.md tarnwick-cli.exe)
[ "$window" = yes ] && expected+=(tarnwick.exe)
installed=$(cd "$programs" 2> /dev/null && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort) || true
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$installed" != "$wanted" ]; then
  fail "the files in Program Files\\Tarnwick differ from the expected ones (< expected, > installed):"
  diff <(echo "$wanted") <(echo "$installed") >&2 || true
fi
for file in "${expected[@]}"; do
  [ -s "$programs/$file" ] || fail "Program Files\\Tarnwick\\$file is missing or empty"
done

# Two files of one component, listed with CR LF line ends and backslashes.
mkdir -p "$work/Board/Drivers/Uart/inc"
printf '[PROJECT]\r\n[FILES]\r\n"Drivers\\Uart.cif" = "1"\r\n' > "$work/Board/Board.veb"
printf '<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = "Drivers\\Uart\\"\r\nREFNAME = "Uart"\r\n[FILES]\r\n"uart.c"\r\n"inc\\uart.h"\r\n' \
  > "$work/Board/Drivers/Uart.cif"
printf 'uart' > "$work/Board/Drivers/Uart/uart.c"
printf 'header' > "$work/Board/Drivers/Uart/inc/uart.h"

if [ -f "$programs/tarnwick-cli.exe" ]; then
  got=$(run "$programs/tarnwick-cli.exe" --version 2> "$work/version.err") ||
    fail "installed tarnwick-cli --version failed: $(tr -d '\r' < "$work/version.err")"
  [ "$got" = "tarnwick-cli $version" ] || fail "installed tarnwick-cli --version printed '$got'"

  run "$programs/tarnwick-cli.exe" copy "$(winepath -w "$work/Board/Board.veb")" "$(winepath -w "$work/out")" \
    --check Board.veb/Uart > "$work/copy.log" 2>&1 || { cat "$work/copy.log" >&2; fail "installed tarnwick-cli copy failed"; }
  copied=$(cd "$work/out" 2> /dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort) || true
  [ "$copied" = "$(printf '%s\n' Board.veb Drivers/Uart.cif Drivers/Uart/inc/uart.h Drivers/Uart/uart.c)" ] ||
    fail "the copy made: $(tr '\n' ' ' <<< "$copied")"
  for file in Board.veb Drivers/Uart.cif Drivers/Uart/uart.c Drivers/Uart/inc/uart.h; do
    cmp -s "$work/Board/$file" "$work/out/$file" || fail "$file was not copied as it is"
  done
fi

# The installed window given the project, as a double click on it does: it must come up,
# open the project without an error box (titled Tarnwick; the window itself is TARNWICK)
# and stay up. It needs a display: a virtual one, on Wine's own windows platform.
if [ "$runs_window" = yes ] && [ -f "$programs/tarnwick.exe" ]; then
  if command -v xvfb-run > /dev/null && command -v xdotool > /dev/null; then
    project=$(winepath -w "$work/Board/Board.veb")
    # The Wine session the install ran in has no display, and a window made in it would
    # have none either: the next program starts a session of its own, on the virtual one.
    wineserver -k 2> /dev/null || true
    wineserver --wait
    xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
      wine "$1" "$2" > "$3/window.log" 2>&1 &
      running=$!
      disown "$running" # its end by wineserver -k below is expected, not a "Killed" to report
      for second in $(seq 90); do # the first start in a new prefix takes a while
        xdotool search --onlyvisible --name "^TARNWICK\$" > /dev/null 2>&1 && break
        kill -0 "$running" 2> /dev/null || break
        sleep 1
      done
      sleep 5 # staying up
      kill -0 "$running" 2> /dev/null || { echo "the window ended: $(tr -d "\r" < "$3/window.log")"; exit 1; }
      titles=$(for id in $(xdotool search --onlyvisible --name . 2> /dev/null); do xdotool getwindowname "$id"; done)
      wineserver -k
      grep -qx TARNWICK <<< "$titles" || { echo "no window titled TARNWICK; windows: $titles"; exit 1; }
      ! grep -qx Tarnwick <<< "$titles" || { echo "an error box came up beside the window"; exit 1; }
    ' _ "$programs/tarnwick.exe" "$project" "$work" ||
      fail "the installed tarnwick.exe did not come up with the project and stay up"
    wineserver --wait
    wineserver -p30
  else
    echo "Skipped running the installed window: it needs xvfb-run and xdotool (./deps.sh windows)"
  fi
fi

entry=$(uninstall_entry)
if [ -z "$entry" ]; then
  fail "no Programs and Features entry named Tarnwick"
else
  details=$(run reg query "$entry")
  grep -qE "^ +DisplayVersion +REG_SZ +$version$" <<< "$details" || fail "the entry's DisplayVersion is not $version"
  grep -qE '^ +UninstallString +REG_EXPAND_SZ +MsiExec.exe /X\{' <<< "$details" ||
    fail "the entry does not uninstall through msiexec"
fi

# Wine's reg prints its errors on stdout: a key's absence is told by its status.
if [ "$window" = yes ]; then
  run reg query 'HKCR\.veb' 2> /dev/null | grep -qE '^ +\(Default\) +REG_SZ +Tarnwick.Project$' ||
    fail ".veb is not a Tarnwick.Project"
  run reg query 'HKCR\.cif' 2> /dev/null | grep -qE '^ +\(Default\) +REG_SZ +Tarnwick.Component$' ||
    fail ".cif is not a Tarnwick.Component"
  for type in Project Component; do
    command=$(run reg query "HKCR\\Tarnwick.$type\\shell\\open\\command" /ve 2> /dev/null) || true
    grep -qF '"C:\Program Files\Tarnwick\tarnwick.exe" "%1"' <<< "$command" ||
      fail "Tarnwick.$type does not open with tarnwick.exe: $command"
    run reg query "HKCR\\Tarnwick.$type\\shell\\open" /ve 2> /dev/null | grep -q 'Open with Tarnwick$' ||
      fail "Tarnwick.$type's verb is not called Open with Tarnwick"
  done
  [ -n "$(shortcuts)" ] || fail "no Tarnwick entry in the Start menu"
else
  ! run reg query 'HKCR\.veb' > /dev/null 2>&1 || fail ".veb has a file type though there is no window"
  ! run reg query 'HKCR\Tarnwick.Project' > /dev/null 2>&1 || fail "Tarnwick.Project is there though there is no window"
  [ -z "$(shortcuts)" ] || fail "a Start-menu entry though there is no window"
fi

wine msiexec /x "$(winepath -w "$msi")" /qn || fail "msiexec /x ended with status $?"
[ ! -e "$programs" ] || fail "Program Files\\Tarnwick is still there: $(ls "$programs" | tr '\n' ' ')"
[ -z "$(uninstall_entry)" ] || fail "the Programs and Features entry is still there"
! run reg query 'HKCR\.veb' > /dev/null 2>&1 || fail ".veb still has a file type"
! run reg query 'HKCR\Tarnwick.Project' > /dev/null 2>&1 || fail "Tarnwick.Project is still there"
[ -z "$(shortcuts)" ] || fail "the Start-menu entry is still there"

exit "$failed"
