#!/usr/bin/env bash
# The layout explorer on file systems that ignore letter case, as the USB sticks that
# firmware is carried on do: exFAT through exfat-fuse and FAT through fusefat, each on an
# image of its own. Each is used twice: as the other file system that destinations go to
# from a project on the temporary folder, and as the place of whole layouts. Skipped
# (exit 77) where FUSE, a loop device or the tools are not at hand.
# Usage: case_blind_layouts.sh LAYOUT_EXPLORER [EXPLORER OPTIONS...]
# TARNWICK_LAYOUTS=N sets the layouts of each run (25 by default).
set -euo pipefail
explorer="$1"
shift
layouts="${TARNWICK_LAYOUTS:-25}"
skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in mkfs.exfat mount.exfat-fuse mkfs.vfat fusefat losetup; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done
[ -c /dev/fuse ] || skip "no /dev/fuse"

work=$(mktemp -d)
mounts=()
loop=""
cleanup() {
  for mnt in "${mounts[@]}"; do
    umount "$mnt" 2> /dev/null || true
  done
  [ -n "$loop" ] && losetup -d "$loop" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/exfat" "$work/fat" "$work/projects"
truncate -s 64M "$work/exfat.img" "$work/fat.img"
mkfs.exfat "$work/exfat.img" > /dev/null
mkfs.vfat "$work/fat.img" > /dev/null
# exfat-fuse mounts block devices only: its image goes through a loop device.
loop=$(losetup -f --show "$work/exfat.img" 2> /dev/null) || skip "no loop device can be set up here"
# FUSE keeps what it learnt of a name for a second; a file reached by two names in other
# letter case would show the other name's old size and time meanwhile, which is the
# kernel's cache, not what is on the stick. The timeouts 0 have every look ask the stick.
fresh_looks=attr_timeout=0,entry_timeout=0
mount.exfat-fuse -o "$fresh_looks" "$loop" "$work/exfat" > /dev/null 2>&1 || skip "exfat-fuse cannot mount here"
mounts+=("$work/exfat")
# fusefat takes the image itself; rw+ is its switch for writing. It tells what it found
# on stdout.
fusefat -o "rw+,$fresh_looks" "$work/fat.img" "$work/fat" > /dev/null 2>&1 || skip "fusefat cannot mount here"
mounts+=("$work/fat")

status=0
for fs in exfat fat; do
  "$explorer" --count "$layouts" --root "$work/projects" --elsewhere "$work/$fs" "$@" || status=1
done
"$explorer" --count "$layouts" --root "$work/exfat" "$@" || status=1
# Whole layouts on FAT go through fusefat, whose writing its authors call experimental:
# the same layout there sometimes shows a file of the project under another number, or a
# target's old pages, and sometimes not, whatever the copy did. They run by hand only.
if [ -n "${TARNWICK_LAYOUTS_ON_FUSEFAT:-}" ]; then
  "$explorer" --count "$layouts" --root "$work/fat" "$@" || status=1
else
  echo "Skipped whole layouts on FAT (fusefat is not steady enough to judge a copy by);" \
    "TARNWICK_LAYOUTS_ON_FUSEFAT=1 runs them"
fi
exit "$status"
