#!/usr/bin/env bash
# A copy onto exFAT, as onto the USB sticks firmware engineers carry: a fresh copy works
# although the file system has neither renameat2 nor hard links, a second run finds
# every target up to date although exFAT keeps coarser times, and two sources whose
# names differ only in letter case do not end as one file with both logged as copied.
# Through exfat-fuse; skipped (exit 77) where FUSE or the tools are not at hand.
# Usage: exfat_copy_test.sh TARNWICK_CLI
set -euo pipefail
cli="$1"
skip() { echo "SKIP: $*"; exit 77; }
for tool in mkfs.exfat mount.exfat-fuse losetup; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done
[ -c /dev/fuse ] || skip "no /dev/fuse"

work=$(mktemp -d)
mnt="$work/mnt"
loop=""
cleanup() {
  umount "$mnt" 2> /dev/null || true
  [ -n "$loop" ] && losetup -d "$loop" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$mnt"
truncate -s 32M "$work/stick.img"
mkfs.exfat "$work/stick.img" > /dev/null
# exfat-fuse mounts block devices only: the image goes through a loop device.
loop=$(losetup -f --show "$work/stick.img" 2> /dev/null) || skip "no loop device can be set up here"
mount.exfat-fuse "$loop" "$mnt" > /dev/null 2>&1 || skip "exfat-fuse cannot mount here"

proj="$work/proj"
mkdir -p "$proj/Core/Em" "$proj/Other"
printf '[PROJECT]\n[FILES]\n"Core.cif" 1\n"Other.cif" 1\n' > "$proj/p.veb"
printf '<COMPONENT>\nREFNAME = "Core"\nLOCALROOT = "Core\\Em"\n[FILES]\n"a.c"\n"b.h"\n"Case.c"\n' > "$proj/Core.cif"
printf '<COMPONENT>\nREFNAME = "Other"\nLOCALROOT = "Core\\Em"\n[FILES]\n"case.c"\n' > "$proj/Other.cif"
echo "a source" > "$proj/Core/Em/a.c"
echo "b header" > "$proj/Core/Em/b.h"
echo "upper" > "$proj/Core/Em/Case.c"
echo "lower, longer" > "$proj/Core/Em/case.c"
# Times with nanoseconds, which exFAT cannot keep.
touch -d '2024-05-06 07:08:09.123456789' "$proj/Core/Em/"*

fail() { echo "FAIL: $*"; exit 1; }
status=0
"$cli" copy "$proj/p.veb" "$mnt/out" --check p.veb/Core > "$work/first.log" 2> "$work/first.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/first.err"; fail "a fresh copy of one component exited $status"; }
for f in a.c b.h Case.c; do
  cmp -s "$proj/Core/Em/$f" "$mnt/out/Core/Em/$f" || fail "$f was not copied whole"
done
ls -a "$mnt/out/Core/Em" | grep -q tarnwick && fail "a temporary file was left: $(ls -a "$mnt/out/Core/Em")"

"$cli" copy "$proj/p.veb" "$mnt/out" --dry-run --check p.veb/Core > "$work/dry.log" 2> /dev/null || true
[ -s "$work/dry.log" ] || fail "the dry run printed no line"
grep -v -q '^same' "$work/dry.log" && { cat "$work/dry.log"; fail "a second run would copy again"; }

# The dry run into a fresh folder on the stick sees it too, as the copy will.
"$cli" copy "$proj/p.veb" "$mnt/fresh" --dry-run --check p.veb > "$work/dry-both.log" 2> /dev/null || true
grep -q $'^refused\t'"$proj/Core/Em/case.c" "$work/dry-both.log" ||
  { cat "$work/dry-both.log"; fail "the dry run does not refuse case.c"; }

status=0
"$cli" copy "$proj/p.veb" "$mnt/out" --check p.veb > "$work/both.log" 2> "$work/both.err" || status=$?
[ "$status" -eq 1 ] || { cat "$work/both.log" "$work/both.err"; fail "case.c over Case.c exited $status, not 1"; }
grep -q "Error in coping $proj/Core/Em/case.c" "$work/both.log" || { cat "$work/both.log"; fail "case.c was not refused"; }
cmp -s "$proj/Core/Em/Case.c" "$mnt/out/Core/Em/Case.c" || fail "Case.c lost its content"
echo "exFAT: copied, up to date on a second run, a name in other letter case refused by the copy and its dry run"
