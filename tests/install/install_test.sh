#!/usr/bin/env bash
# Installs the build into PREFIX, then checks that exactly the expected files are there,
# that each icon has the size its folder names, and that the installed command line
# program runs and reports VERSION.
# Usage: install_test.sh CMAKE BUILD_DIR PREFIX VERSION APP_ID
# BINDIR, DATADIR and MANDIR come from the environment, relative to PREFIX.
set -euo pipefail
cmake=$1 build=$2 prefix=$3 version=$4 app_id=$5
: "${BINDIR:?}" "${DATADIR:?}" "${MANDIR:?}"

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" > /dev/null

sizes=(16 32 48 64 128)
expected=(
  "$BINDIR/tarnwick"
  "$BINDIR/tarnwick-cli"
  "$DATADIR/applications/$app_id.desktop"
  "$DATADIR/metainfo/$app_id.metainfo.xml"
  "$DATADIR/mime/packages/$app_id.xml"
  "$MANDIR/man1/tarnwick.1"
  "$MANDIR/man1/tarnwick-cli.1"
)
for size in "${sizes[@]}"; do
  expected+=("$DATADIR/icons/hicolor/${size}x${size}/apps/$app_id.png")
done

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Nothing missing and nothing extra: whatever lands here also lands in the package.
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$installed" != "$wanted" ]; then
  fail "installed files differ from the expected ones (< expected, > installed):"
  diff <(echo "$wanted") <(echo "$installed") >&2 || true
fi

for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || fail "$file is missing or empty"
done
for program in tarnwick tarnwick-cli; do
  [ -x "$prefix/$BINDIR/$program" ] || fail "$BINDIR/$program is not executable"
done

# A PNG's width and height are the two big-endian words after its signature and the
# IHDR chunk's length and type.
for size in "${sizes[@]}"; do
  icon="$prefix/$DATADIR/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -f "$icon" ] || continue
  b=($(od -An -tu1 -j16 -N8 -v "$icon"))
  width=$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] ))
  height=$(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] ||
    fail "${size}x${size} icon is ${width}x${height}"
done

if [ -x "$prefix/$BINDIR/tarnwick-cli" ]; then
  got=$("$prefix/$BINDIR/tarnwick-cli" --version) || fail "installed tarnwick-cli --version failed"
  [ "$got" = "tarnwick-cli $version" ] || fail "installed tarnwick-cli --version printed '$got'"
fi

exit "$failed"
