#!/usr/bin/env bash
# Unpacks Debian's source package PACKAGE of exactly VERSION (or, where VERSION is empty,
# the newest the archive has) into DEST, from the same mirrors as the packages: where no deb-src entry exists, it adds a deb-src twin of every
# deb entry first. DEST appears whole or not at all (unpacked beside it, then renamed);
# where it exists already, nothing is fetched.
# Usage: fetch-debian-source.sh PACKAGE VERSION DEST
set -euo pipefail
package="$1"
version="$2"
dest="$3"
[ -d "$dest" ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if ! grep -qs -E '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
     /etc/apt/sources.list.d/*.sources; then
  echo "Adding deb-src entries beside the deb ones"
  list="$( { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
           sed -n 's/^deb /deb-src /p')"
  sources="$(for f in /etc/apt/sources.list.d/*.sources; do
               if [ -f "$f" ]; then sed 's/^Types:.*/Types: deb-src/' "$f"; echo; fi
             done)"
  if [ -n "$list" ]; then
    echo "$list" | $sudo tee /etc/apt/sources.list.d/tarnwick-deb-src.list > /dev/null
  fi
  if [ -n "$sources" ]; then
    echo "$sources" | $sudo tee /etc/apt/sources.list.d/tarnwick-deb-src.sources > /dev/null
  fi
  $sudo apt-get update -qq
fi

# apt drops to the user _apt to download, who cannot write into root's folder.
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
tmp="$dest.tmp"
rm -rf "$tmp"
mkdir -p "$tmp"
(cd "$tmp" && apt-get source -qq "${sandbox[@]}" "$package${version:+=$version}")
# The one folder apt-get source unpacks to, beside the .dsc and the tarballs it leaves.
mv "$(find "$tmp" -mindepth 1 -maxdepth 1 -type d)" "$dest"
rm -rf "$tmp"
