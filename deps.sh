#!/usr/bin/env bash
# Installs the Debian packages that building and running need, when any is missing.
# Each argument adds what one more job needs: test (the tests, benchmarks and the
# installed files' validators), fuzz (the sanitizer and fuzz builds), package (the .deb),
# mingw (the Windows cross build: MinGW-w64 and GoogleTest's sources; enough for the
# zip), windows (that and Wine, to run its tests), installer (wixl and msibuild, for the .msi),
# qt-windows (MinGW-w64 and what Qt's build runs, then Qt for Windows itself, built once
# into a cache by cmake/build-qt-windows.sh: about an hour).
set -euo pipefail

packages=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev)
build_qt_windows=0
for job in "$@"; do
  case "$job" in
    test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev time desktop-file-utils appstream
                     shared-mime-info groff-base
                     exfat-fuse exfatprogs fusefat dosfstools) ;;
    fuzz) packages+=(libgtest-dev libgmock-dev clang libclang-rt-14-dev) ;;
    package) packages+=(dpkg-dev file) ;; # file: CPack finds the binaries for dpkg-shlibdeps
    mingw) packages+=(g++-mingw-w64-x86-64-posix libgtest-dev) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix libgtest-dev wine wine64 xvfb xauth xdotool locales) ;;
    installer) packages+=(wixl msitools) ;; # msitools: msibuild mends wixl's package
    qt-windows) packages+=(g++-mingw-w64-x86-64-posix dpkg-dev ninja-build perl python3)
                build_qt_windows=1 ;;
    screenshot) packages+=(xvfb xauth) ;;
    *) echo "deps.sh: no such job: $job" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "$build_qt_windows" -eq 1 ]; then
  exec "$(dirname "$0")/cmake/build-qt-windows.sh"
fi
