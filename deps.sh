#!/usr/bin/env bash
# Installs the Debian packages that building and running need, when any is missing.
# Each argument adds what one more job needs: test (the tests, benchmarks and the
# installed files' validators, and bsdtar to look into archives), fuzz (the sanitizer and
# fuzz builds), package (the .deb), mingw (the Windows cross build: MinGW-w64, GoogleTest's
# sources and zlib for MinGW-w64, then libarchive for Windows, built once into a cache by
# cmake/build-libarchive-windows.sh in a few minutes; enough for the zip), windows (that and
# Wine, to run its tests), installer (wixl and msibuild, for the .msi),
# qt-windows (MinGW-w64 and what Qt's build runs, then Qt for Windows itself, built once
# into a cache by cmake/build-qt-windows.sh: about an hour).
set -euo pipefail

packages=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev libarchive-dev libglib2.0-dev pkg-config)
build_libarchive_windows=0
build_qt_windows=0
# The cross build, and what building libarchive and liblzma for it takes: their sources
# come through apt-get source, which unpacks with dpkg-dev's dpkg-source.
mingw_packages=(g++-mingw-w64-x86-64-posix libgtest-dev libz-mingw-w64-dev dpkg-dev ninja-build)
for job in "$@"; do
  case "$job" in
    test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev time desktop-file-utils appstream
                     shared-mime-info groff-base libarchive-tools
                     exfat-fuse exfatprogs fusefat dosfstools) ;;
    fuzz) packages+=(libgtest-dev libgmock-dev clang libclang-rt-14-dev) ;;
    package) packages+=(dpkg-dev file) ;; # file: CPack finds the binaries for dpkg-shlibdeps
    mingw) packages+=("${mingw_packages[@]}")
           build_libarchive_windows=1 ;;
    windows) packages+=("${mingw_packages[@]}" wine wine64 xvfb xauth xdotool locales)
             build_libarchive_windows=1 ;;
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
# Not exec'd, so that a job after it (qt-windows) still runs.
if [ "$build_libarchive_windows" -eq 1 ]; then
  "$(dirname "$0")/cmake/build-libarchive-windows.sh"
fi
if [ "$build_qt_windows" -eq 1 ]; then
  exec "$(dirname "$0")/cmake/build-qt-windows.sh"
fi
