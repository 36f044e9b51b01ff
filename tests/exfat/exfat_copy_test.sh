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

# On the empty stick no name tells how it treats letter case: the kind of file system
# does, read through FUSE from the volume itself.
"$cli" copy "$proj/p.veb" "$mnt/empty" --dry-run --check p.veb > "$work/dry-empty.log" 2> /dev/null || true
grep -q $'^refused\t'"$proj/Core/Em/case.c" "$work/dry-empty.log" ||
  { cat "$work/dry-empty.log"; fail "the dry run onto the empty stick does not refuse case.c"; }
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

# Folders that differ only in letter case are one folder on the stick: of Dir/x.c and
# dir/x.c the second is refused by the dry run and the copy alike, and the first stays.
mkdir -p "$proj/Dir" "$proj/dir"
echo "upper folder's" > "$proj/Dir/x.c"
echo "lower folder's, longer" > "$proj/dir/x.c"
printf '[PROJECT]\n[FILES]\n"Up.cif" 1\n"Low.cif" 1\n' > "$proj/folders.veb"
printf '<COMPONENT>\nREFNAME = "Up"\nLOCALROOT = "Dir"\n[FILES]\n"x.c"\n' > "$proj/Up.cif"
printf '<COMPONENT>\nREFNAME = "Low"\nLOCALROOT = "dir"\n[FILES]\n"x.c"\n' > "$proj/Low.cif"
"$cli" copy "$proj/folders.veb" "$mnt/folders" --dry-run --check folders.veb > "$work/dry-folders.log" 2> /dev/null || true
grep -q $'^refused\t'"$proj/dir/x.c" "$work/dry-folders.log" ||
  { cat "$work/dry-folders.log"; fail "the dry run does not refuse dir/x.c beside Dir/x.c"; }
status=0
"$cli" copy "$proj/folders.veb" "$mnt/folders" --check folders.veb > "$work/folders.log" 2> /dev/null || status=$?
[ "$status" -eq 1 ] || { cat "$work/folders.log"; fail "dir/x.c beside Dir/x.c exited $status, not 1"; }
grep -q "Error in coping $proj/dir/x.c" "$work/folders.log" || { cat "$work/folders.log"; fail "dir/x.c was not refused"; }
cmp -s "$proj/Dir/x.c" "$mnt/folders/Dir/x.c" || fail "Dir/x.c lost its content"

# A project on the stick, copied into a folder of its own typed in other letter case,
# and again while the kernel keeps forgetting the files, which gives them new numbers:
# a target that is another source of the project is refused every time.
onstick="$mnt/proj"
mkdir -p "$onstick/src/src"
printf '[PROJECT]\n[FILES]\n"A.cif" 1\n"B.cif" 1\n' > "$onstick/p.veb"
{ printf '<COMPONENT>\nREFNAME = "A"\nLOCALROOT = "src"\n[FILES]\n'
  for i in $(seq 1 200); do printf '"f%d.c"\n' "$i"; done; } > "$onstick/A.cif"
{ printf '<COMPONENT>\nREFNAME = "B"\nLOCALROOT = "src\\src"\n[FILES]\n'
  for i in $(seq 1 200); do printf '"f%d.c"\n' "$i"; done; } > "$onstick/B.cif"
for i in $(seq 1 200); do
  echo "A's source $i, longer" > "$onstick/src/f$i.c"
  echo "B's source $i" > "$onstick/src/src/f$i.c"
done
for dest in "$mnt/PROJ/SRC" "$mnt/proj/src"; do
  dropping=""
  if [ "$dest" = "$mnt/proj/src" ] && [ -w /proc/sys/vm/drop_caches ]; then
    (while :; do echo 2 > /proc/sys/vm/drop_caches; sleep 0.05; done) &
    dropping=$!
  fi
  "$cli" copy "$onstick/p.veb" "$dest" --check p.veb > "$work/onstick.log" 2> /dev/null || true
  [ -n "$dropping" ] && kill "$dropping" && wait "$dropping" 2> /dev/null || true
  for i in $(seq 1 200); do
    [ "$(cat "$onstick/src/src/f$i.c")" = "B's source $i" ] || fail "copying into $dest overwrote the source src/src/f$i.c"
  done
  refused=$(grep -c "^Error in coping $onstick/src/f" "$work/onstick.log" || true)
  [ "$refused" -eq 200 ] || { head "$work/onstick.log"; fail "copying into $dest refused $refused of 200 targets that are sources"; }
done
echo "exFAT: folders in other letter case refused; sources on the stick safe from a DEST in other case and from forgotten file numbers"

# exFAT keeps no marks, so a temporary file that a killed run left cannot be told from a
# user's file of that name: it stays, and the next copy into its folder names it.
echo "left by a kill" > "$mnt/out/Core/Em/.tarnwick-0123abcd"
echo "a source, changed" > "$proj/Core/Em/a.c"
"$cli" copy "$proj/p.veb" "$mnt/out" --check p.veb/Core > /dev/null 2> "$work/leftover.err" || true
grep -q "^tarnwick-cli: $mnt/out/Core/Em/.tarnwick-0123abcd: looks like a file a stopped copy left behind" "$work/leftover.err" ||
  { cat "$work/leftover.err"; fail "the leftover temporary was not named"; }
[ "$(cat "$mnt/out/Core/Em/.tarnwick-0123abcd")" = "left by a kill" ] || fail "the leftover temporary was touched"
echo "exFAT: a leftover temporary named by the next copy into its folder, and kept"

# A stick has no trash: a mirror leaves what it would remove, and says so, unless asked
# to delete; exFAT's coarse times still match the record, so nothing reads as edited.
"$cli" copy "$proj/p.veb" "$mnt/mirror" --check p.veb/Core > /dev/null 2>&1 || true
status=0
"$cli" copy "$proj/p.veb" "$mnt/mirror" --check p.veb/Core --uncheck p.veb/Core/b.h --mirror \
  > "$work/mirror.log" 2> "$work/mirror.err" || status=$?
[ "$status" -eq 1 ] || { cat "$work/mirror.err"; fail "a mirror onto a stick without a trash exited $status, not 1"; }
grep -q "$mnt/mirror/Core/Em/b.h: its drive has no trash" "$work/mirror.err" || { cat "$work/mirror.err"; fail "no word of the missing trash"; }
[ -f "$mnt/mirror/Core/Em/b.h" ] || fail "b.h was removed without a trash"
ls -a "$mnt" | grep -q Trash && fail "a trash folder was made on the stick: $(ls -a "$mnt")"
status=0
"$cli" copy "$proj/p.veb" "$mnt/mirror" --check p.veb/Core --uncheck p.veb/Core/b.h --mirror=delete \
  > "$work/mirror.log" 2> "$work/mirror.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/mirror.err"; fail "a mirror that deletes exited $status"; }
grep -q "^Deleted $mnt/mirror/Core/Em/b.h$" "$work/mirror.log" || { cat "$work/mirror.log"; fail "b.h was not deleted"; }
[ -f "$mnt/mirror/Core/Em/a.c" ] || fail "a.c, still checked, went too"
echo "exFAT: a mirror without a trash removes nothing unless told to delete"
