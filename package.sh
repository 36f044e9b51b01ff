#!/usr/bin/env bash
# Installs what is missing, builds in build/ as build.sh does, and makes the Debian
# package tarnwick_<version>_<arch>.deb in build/. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
(cd build && cpack -G DEB > cpack.log) || { cat build/cpack.log >&2; exit 1; }
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' build/cpack.log)
[ -f "$package" ] || { cat build/cpack.log >&2; echo "no package was made" >&2; exit 1; }
echo "$package"
