#!/usr/bin/env bash
# Installs the Windows Installer package silently into a Wine prefix made for this run
# alone, whose user is Łukasz (a name outside Windows-1252), twice: for all users, as an
# administrator or a policy would (ALLUSERS=1), then for that user alone, as one without
# administrator's rights would (ALLUSERS="" MSIINSTALLPERUSER=1). Each time it checks what
# the install leaves: exactly the expected files in the scope's folder (Program Files, or
# the user's %LocalAppData%\Programs), the installed tarnwick-cli reporting VERSION and
# copying a project written as Windows tools write it, the Programs and Features entry,
# and, when the package holds the window (WINDOW yes), the installed window coming up
# with a project and staying up, the Start-menu entry and the .veb and .cif file types in
# the scope's own classes (HKLM or HKCU\Software\Classes); none of them when not (no).
# .cif belongs to another program before the install, and must still after the install
# and after the uninstall, with Tarnwick only under its "Open with". Then it uninstalls
# silently and checks that all of that is gone. The installed programs' version records
# and manifests are checked too, and that Wine made no menu entries, icons or file types
# in the home folder of whoever runs this.
# Usage: windows_msi_test.sh MSI VERSION WINDOW
set -euo pipefail
msi=$(realpath "$1") version=$2 window=$3
case "$window" in
  yes | no) runs_window=$window ;;
  stand-in) window=yes runs_window=no ;;
  *) echo "WINDOW is yes, stand-in or no, not '$window'" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# Wine turns Unix file names into Windows ones through the locale's character set: in
# the C locale, the user's folder named below could not be made, nor found.
[ "$(locale charmap 2> /dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

work=$(mktemp -d)
# The package is installed from, and the project opened in, a folder named outside every
# code page (Greek and Chinese), as the user's own folder is outside Windows-1252.
place="$work/Ωμέγα-中"
mkdir -p "$place"
cp "$msi" "$place/"
msi="$place/$(basename "$msi")"
# winemenubuilder would make the Start-menu entry and the file types again in the user's
# own desktop (menus, .desktop files, icons), pointing into a prefix removed at the end.
export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine names the Windows user, and the profile folder, after the Unix one.
export USER=Łukasz LOGNAME=Łukasz
unset DISPLAY WAYLAND_DISPLAY
# The server of this prefix alone is ended, then the prefix goes with the rest.
trap 'wineserver -k 2> /dev/null || true; rm -rf "$work"' EXIT

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
# A Wine program's output without the CR of its line ends.
run() { wine "$@" | tr -d '\r'; }

# Where winemenubuilder writes, and whatever is there before the test.
data_home=${XDG_DATA_HOME:-$HOME/.local/share} config_home=${XDG_CONFIG_HOME:-$HOME/.config}
desktop_folders=("$data_home/applications" "$data_home/icons" "$data_home/mime" "$data_home/desktop-directories"
                 "$config_home/menus" "$HOME/Desktop")
desktop_files() { find "${desktop_folders[@]}" 2> /dev/null | LC_ALL=C sort || true; }
desktop_before=$(desktop_files)

# As test-windows.sh makes its prefix: wineboot fails without the 32-bit Wine, leaving a
# whole 64-bit prefix all the same.
wineboot --init > "$work/wineboot.log" 2>&1 || true
wineserver --wait
[ -f "$WINEPREFIX/system.reg" ] || { cat "$work/wineboot.log" >&2; echo "FAIL: no Wine prefix was made" >&2; exit 1; }
# One server for the prefix until 30 s after its last program, rather than one that ends
# 3 s after each and may be on its way out as the next one starts.
wineserver -p30

profile="$WINEPREFIX/drive_c/users/$USER"
[ -d "$profile" ] || { echo "FAIL: Wine made no profile folder users\\$USER: $(ls "$WINEPREFIX/drive_c/users")" >&2; exit 1; }
uninstall_keys=('HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
                'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall')
# The Programs and Features key whose DisplayName is Tarnwick, if there is one. Windows
# keeps a per-user product's under HKCU, Wine under HKLM: either will do.
uninstall_entry() {
  local keys
  for keys in "${uninstall_keys[@]}"; do
    { run reg query "$keys" /s 2> /dev/null || true; } |
      awk '/^HKEY_/ { key = $0 } /^ +DisplayName +REG_SZ +Tarnwick$/ { print key }'
  done
}
# Wine's reg prints its errors on stdout: a key's absence is told by its status.
has_key() { run reg query "$1" > /dev/null 2>&1; }
has_value() { run reg query "$1" /v "$2" > /dev/null 2>&1; }
# A key's default value exactly: reg query prints through the ANSI code page, which has
# no Ł; reg export writes UTF-16. Backslashes and quotes come unescaped.
default_value() {
  rm -f "$work/key.reg"
  wine reg export "$1" "$(winepath -w "$work/key.reg")" /y > /dev/null 2>&1 || return 1
  iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' |
    awk '/^\[/ { if (headers++) exit } /^@="/ { print substr($0, 3) }' | sed -e 's/^"//' -e 's/"$//' -e 's/\\"/"/g' -e 's/\\\\/\\/g'
}

# What the installed programs carry for Windows to read: a version record naming the
# product and its maker as the package does, and the manifest, resource 1.
manufacturer=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "Manufacturer" { print $2 }')
copyright=$(grep -m1 '^Copyright ' "$root/LICENSE")
check_program() { # FILE (a path), WINDOWED (yes or no)
  local file=$1 name windowed=$2 resources field
  name=$(basename "$file")
  resources=$(python3 "$here/windows_resources.py" "$file") || { fail "$name: its resources cannot be read"; return; }
  for field in "CompanyName=$manufacturer" "ProductName=Tarnwick" "FileVersion=$version" "ProductVersion=$version" \
               "OriginalFilename=$name" "InternalName=${name%.exe}" "LegalCopyright=$copyright"; do
    grep -qxF "$field" <<< "$resources" || fail "$name's version record lacks $field: $(grep '=' <<< "$resources" | grep -v '^MANIFEST' | tr '\n' ' ')"
  done
  grep -qE '^FileDescription=.+' <<< "$resources" || fail "$name's version record has no FileDescription"
  [ "$(grep -c '^MANIFEST ID=' <<< "$resources")" = 1 ] && grep -qx 'MANIFEST ID=1' <<< "$resources" ||
    fail "$name holds not one manifest, resource 1: $(grep '^MANIFEST ID=' <<< "$resources" | tr '\n' ' ')"
  for field in '<longPathAware[^>]*>true</longPathAware>' 'level="asInvoker"' \
               '35138b9a-5d96-4fbd-8e2d-a2440225f93a' '4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38' \
               '1f676c76-80e1-4239-95bb-83d0f6d0da78' '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a'; do
    grep -qE "$field" <<< "$resources" || fail "$name's manifest lacks $field"
  done
  ! grep -q '<activeCodePage' <<< "$resources" || fail "$name's manifest sets the ANSI code page"
  if [ "$windowed" = yes ]; then
    grep -qE '<dpiAwareness[^>]*>PerMonitorV2' <<< "$resources" || fail "$name's manifest is not per-monitor DPI aware (V2)"
  else
    ! grep -q '<dpiAware' <<< "$resources" || fail "$name's manifest speaks of DPI, which a console program has no say in"
  fi
}

# .cif is another program's before Tarnwick comes.
run reg add 'HKCR\.cif' /ve /d Other.Program /f > /dev/null
cif_is_other() { # WHEN
  local got
  got=$({ run reg query 'HKCR\.cif' /ve 2> /dev/null || true; } | sed -n 's/^ *(Default) *REG_SZ *//p')
  [ "$got" = Other.Program ] || fail "$1, .cif is no longer Other.Program's but '$got''s"
  # A user's own classes come before the machine's.
  ! run reg query 'HKCU\Software\Classes\.cif' /ve 2> /dev/null | grep -q 'REG_SZ *Tarnwick' ||
    fail "$1, .cif is Tarnwick's for the user"
}
cif_is_other "before the install"

# Two files of one component, listed with CR LF line ends and backslashes.
mkdir -p "$place/Board/Drivers/Uart/inc"
printf '[PROJECT]\r\n[FILES]\r\n"Drivers\\Uart.cif" = "1"\r\n' > "$place/Board/Board.veb"
printf '<COMPONENT>\r\nCATEGORY = Driver\r\nLOCALROOT = "Drivers\\Uart\\"\r\nREFNAME = "Uart"\r\n[FILES]\r\n"uart.c"\r\n"inc\\uart.h"\r\n' \
  > "$place/Board/Drivers/Uart.cif"
printf 'uart' > "$place/Board/Drivers/Uart/uart.c"
printf 'header' > "$place/Board/Drivers/Uart/inc/uart.h"

check_installed() { # SCOPE
  local scope=$1 programs classes other_classes
  if [ "$scope" = machine ]; then
    programs="$WINEPREFIX/drive_c/Program Files/Tarnwick" classes='HKLM\Software\Classes' other_classes='HKCU\Software\Classes'
  else
    programs="$profile/AppData/Local/Programs/Tarnwick" classes='HKCU\Software\Classes' other_classes='HKLM\Software\Classes'
  fi
  echo "Checking the install for $scope scope in $(winepath -w "$programs")"

  # Nothing missing and nothing extra.
  local expected installed wanted file
  expected=(LICENSE README.md docs docs/command-line.md docs/copy-promises.md docs/developing.md
            docs/window.md docs/windows.md tarnwick-cli.exe)
  [ "$window" = yes ] && expected+=(tarnwick.exe)
  installed=$(cd "$programs" 2> /dev/null && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort) || true
  wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
  if [ "$installed" != "$wanted" ]; then
    fail "the files in $scope scope's Tarnwick folder differ from the expected ones (< expected, > installed):"
    diff <(echo "$wanted") <(echo "$installed") >&2 || true
  fi
  for file in "${expected[@]}"; do
    [ -s "$programs/$file" ] || fail "$scope scope: Tarnwick\\$file is missing or empty"
  done
  # The same files in either scope: their records are read once. A stand-in window has
  # tarnwick-cli's.
  if [ "$scope" = machine ] && [ -f "$programs/tarnwick-cli.exe" ]; then
    check_program "$programs/tarnwick-cli.exe" no
  fi
  if [ "$scope" = machine ] && [ "$runs_window" = yes ] && [ -f "$programs/tarnwick.exe" ]; then
    check_program "$programs/tarnwick.exe" yes
  fi

  local got copied project
  rm -rf "$place/out"
  if [ -f "$programs/tarnwick-cli.exe" ]; then
    got=$(run "$programs/tarnwick-cli.exe" --version 2> "$work/version.err") ||
      fail "$scope scope: installed tarnwick-cli --version failed: $(tr -d '\r' < "$work/version.err")"
    [ "$got" = "tarnwick-cli $version" ] || fail "$scope scope: installed tarnwick-cli --version printed '$got'"

    run "$programs/tarnwick-cli.exe" copy "$(winepath -w "$place/Board/Board.veb")" "$(winepath -w "$place/out")" \
      --check Board.veb/Uart > "$work/copy.log" 2>&1 || { cat "$work/copy.log" >&2; fail "$scope scope: installed tarnwick-cli copy failed"; }
    copied=$(cd "$place/out" 2> /dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort) || true
    # With the record of what the copy wrote, which a later copy's mirror reads.
    [ "$copied" = "$(printf '%s\n' .tarnwick-copied Board.veb Drivers/Uart.cif Drivers/Uart/inc/uart.h Drivers/Uart/uart.c)" ] ||
      fail "$scope scope: the copy made: $(tr '\n' ' ' <<< "$copied")"
    for file in Board.veb Drivers/Uart.cif Drivers/Uart/uart.c Drivers/Uart/inc/uart.h; do
      cmp -s "$place/Board/$file" "$place/out/$file" || fail "$scope scope: $file was not copied as it is"
    done
  fi

  # The installed window given the project, as a double click on it does: it must come up,
  # open the project without an error box (titled Tarnwick; the window itself is TARNWICK)
  # and stay up. It needs a display: a virtual one, on Wine's own windows platform.
  if [ "$runs_window" = yes ] && [ -f "$programs/tarnwick.exe" ]; then
    if command -v xvfb-run > /dev/null && command -v xdotool > /dev/null; then
      project=$(winepath -w "$place/Board/Board.veb")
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
        fail "$scope scope: the installed tarnwick.exe did not come up with the project and stay up"
      wineserver --wait
      wineserver -p30
    else
      echo "Skipped running the installed window: it needs xvfb-run and xdotool (./deps.sh windows)"
    fi
  fi

  local entry details
  entry=$(uninstall_entry)
  if [ -z "$entry" ]; then
    fail "$scope scope: no Programs and Features entry named Tarnwick"
  else
    details=$(run reg query "$entry")
    grep -qE "^ +DisplayVersion +REG_SZ +$version$" <<< "$details" || fail "$scope scope: the entry's DisplayVersion is not $version"
    grep -qE '^ +UninstallString +REG_EXPAND_SZ +MsiExec.exe /X\{' <<< "$details" ||
      fail "$scope scope: the entry does not uninstall through msiexec"
  fi

  local type command
  if [ "$window" = yes ]; then
    run reg query "$classes\\.veb" /ve 2> /dev/null | grep -qE '^ +\(Default\) +REG_SZ +Tarnwick.Project$' ||
      fail "$scope scope: .veb is not a Tarnwick.Project in $classes"
    has_value "$classes\\.veb\\OpenWithProgids" Tarnwick.Project ||
      fail "$scope scope: Tarnwick.Project is not among .veb's Open with in $classes"
    has_value "$classes\\.cif\\OpenWithProgids" Tarnwick.Component ||
      fail "$scope scope: Tarnwick.Component is not among .cif's Open with in $classes"
    for type in Project Component; do
      command=$(default_value "$classes\\Tarnwick.$type\\shell\\open\\command" || true)
      [ "$command" = "\"$(winepath -w "$programs")\\tarnwick.exe\" \"%1\"" ] ||
        fail "$scope scope: Tarnwick.$type does not open with the installed tarnwick.exe: $command"
      run reg query "$classes\\Tarnwick.$type\\shell\\open" /ve 2> /dev/null | grep -q 'Open with Tarnwick$' ||
        fail "$scope scope: Tarnwick.$type's verb is not called Open with Tarnwick"
    done
    ! has_key "$other_classes\\Tarnwick.Project" || fail "$scope scope: Tarnwick.Project is in $other_classes too"
    ! has_key "$other_classes\\.veb" || fail "$scope scope: .veb is in $other_classes too"
    if [ "$scope" = machine ]; then
      # Wine puts a per-machine product's Start-menu entries in the user's own menu,
      # where Windows puts them in the one of all users: either will do.
      [ -n "$(shortcuts)" ] || fail "$scope scope: no Tarnwick entry in the Start menu"
    else
      [ -f "$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tarnwick.lnk" ] ||
        fail "$scope scope: no Tarnwick entry in the user's Start menu: $(shortcuts)"
    fi
  else
    for classes in 'HKLM\Software\Classes' 'HKCU\Software\Classes'; do
      ! has_key "$classes\\.veb" || fail "$scope scope: .veb has a file type though there is no window"
      ! has_key "$classes\\Tarnwick.Project" || fail "$scope scope: Tarnwick.Project is there though there is no window"
      ! has_value "$classes\\.cif\\OpenWithProgids" Tarnwick.Component ||
        fail "$scope scope: .cif opens with Tarnwick though there is no window"
    done
    [ -z "$(shortcuts)" ] || fail "$scope scope: a Start-menu entry though there is no window"
  fi
  cif_is_other "after the install for $scope scope"
}

# Nothing of Tarnwick's left anywhere, whichever scope it was installed for.
check_removed() { # SCOPE
  local scope=$1 classes
  [ ! -e "$WINEPREFIX/drive_c/Program Files/Tarnwick" ] ||
    fail "$scope scope: Program Files\\Tarnwick is still there: $(ls "$WINEPREFIX/drive_c/Program Files/Tarnwick" | tr '\n' ' ')"
  [ ! -e "$profile/AppData/Local/Programs/Tarnwick" ] ||
    fail "$scope scope: the user's Programs\\Tarnwick is still there: $(ls "$profile/AppData/Local/Programs/Tarnwick" | tr '\n' ' ')"
  [ -z "$(uninstall_entry)" ] || fail "$scope scope: the Programs and Features entry is still there"
  for classes in 'HKLM\Software\Classes' 'HKCU\Software\Classes'; do
    ! has_key "$classes\\.veb" || fail "$scope scope: .veb still has a file type in $classes"
    ! has_key "$classes\\Tarnwick.Project" || fail "$scope scope: Tarnwick.Project is still in $classes"
    ! has_key "$classes\\Tarnwick.Component" || fail "$scope scope: Tarnwick.Component is still in $classes"
    ! has_value "$classes\\.cif\\OpenWithProgids" Tarnwick.Component ||
      fail "$scope scope: .cif still opens with Tarnwick in $classes"
  done
  [ -z "$(shortcuts)" ] || fail "$scope scope: the Start-menu entry is still there"
  cif_is_other "after the uninstall for $scope scope"
}

# Wine's Start-menu entries of Tarnwick, wherever they are.
shortcuts() { find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Tarnwick.lnk'; }

# For all users, as an administrator installs it.
wine msiexec /i "$(winepath -w "$msi")" ALLUSERS=1 /qn || { echo "FAIL: msiexec /i ALLUSERS=1 ended with status $?" >&2; exit 1; }
check_installed machine
wine msiexec /x "$(winepath -w "$msi")" /qn || fail "msiexec /x ended with status $?"
check_removed machine

# For the user alone. Through cmd, as a user types it: Wine's msiexec takes an empty
# property only with its quotes and only last on the line; and Wine, which does not turn
# the package's ALLUSERS=2 into a scope as Windows does, needs the same for the uninstall.
# cmd reads a script in the console's code page, which has no Greek or Chinese: the script
# names the package by its short name.
short_msi=$(winepath -s "$(winepath -w "$msi")" | tr -d '\r')
printf 'msiexec /%s "%s" /qn MSIINSTALLPERUSER=1 ALLUSERS=""\r\n' i "$short_msi" > "$work/install.cmd"
printf 'msiexec /%s "%s" /qn MSIINSTALLPERUSER=1 ALLUSERS=""\r\n' x "$short_msi" > "$work/uninstall.cmd"
wine cmd /c "$(winepath -w "$work/install.cmd")" > /dev/null || { echo "FAIL: the per-user msiexec /i ended with status $?" >&2; exit 1; }
check_installed user
wine cmd /c "$(winepath -w "$work/uninstall.cmd")" > /dev/null || fail "the per-user msiexec /x ended with status $?"
check_removed user

# Whatever Wine would start for the desktop has ended with its server.
wineserver -k 2> /dev/null || true
wineserver --wait
made=$(comm -13 <(echo "$desktop_before") <(desktop_files))
[ -z "$made" ] || fail "Wine made these in your home folder: $(tr '\n' ' ' <<< "$made")"

exit "$failed"
