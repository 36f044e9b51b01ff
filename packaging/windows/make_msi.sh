#!/usr/bin/env bash
# Makes OUT_DIR/tarnwick-<version>-windows-x86_64.msi with wixl from tarnwick.wxs beside
# this script, from the Windows build in BUILD_DIR (its tarnwick-cli.exe, and the version
# CMake wrote there, packaging/windows/version), and prints its path. Without APP_EXE, or
# when that file is not there, the package holds tarnwick-cli alone (no Start-menu entry,
# no file types), and this says so on stderr.
# Usage: make_msi.sh OUT_DIR BUILD_DIR [APP_EXE]
set -euo pipefail
out=$1 build=$2 app=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cli="$build/cli/tarnwick-cli.exe"

version=$(cat "$build/packaging/windows/version" 2> /dev/null) ||
  { echo "make_msi.sh: $build is not a Windows build folder (no packaging/windows/version)" >&2; exit 1; }
[ -f "$cli" ] || { echo "make_msi.sh: $cli is not there" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
msi="$out/tarnwick-$version-windows-x86_64.msi"

# The programs without their debugging information, as the zip has them, which halves
# the package.
stage=$(mktemp -d "$out/msi-programs.XXXXXX")
trap 'rm -rf "$stage"' EXIT
x86_64-w64-mingw32-strip -o "$stage/tarnwick-cli.exe" "$cli"
with_app=0
if [ -n "$app" ] && [ -f "$app" ]; then
  x86_64-w64-mingw32-strip -o "$stage/tarnwick.exe" "$app"
  with_app=1
else
  echo "make_msi.sh: ${app:-tarnwick.exe} is not there: the MSI holds tarnwick-cli alone," \
    "with no Start-menu entry and no .veb or .cif file types" >&2
fi

# wixl finds a source file only by a path relative to the folder it runs in.
cd "$root"
relative() { realpath --relative-to=. "$1"; }
defines=(-D "Version=$version" -D SourceDir=. -D "CliExe=$(relative "$stage/tarnwick-cli.exe")")
[ "$with_app" -eq 1 ] && defines+=(-D "AppExe=$(relative "$stage/tarnwick.exe")")
rm -f "$msi"
wixl --arch x64 "${defines[@]}" -o "$msi" "$here/tarnwick.wxs"
[ -s "$msi" ] || { echo "make_msi.sh: wixl made no package" >&2; exit 1; }
# wixl 0.101 writes the root HKMU as 4, which Windows Installer does not know, instead of
# -1 (HKLM for all users, HKCU for one): the file types would be written nowhere.
msibuild "$msi" -q 'UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4'
echo "$msi"
