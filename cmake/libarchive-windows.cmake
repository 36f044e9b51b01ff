# libarchive for the Windows cross build: the static one that cmake/build-libarchive-windows.sh
# puts into the cache beside Qt for Windows. The script names the cache folder, so this takes
# exactly the build those options and that toolchain made, never a stale one.
# It becomes LibArchive::LibArchive, the target CMake's FindLibArchive makes on Linux, and
# FindLibArchive is pointed at the same files: find_package(LibArchive REQUIRED) then reads
# alike on every platform, and finds this target already there.
execute_process(
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/build-libarchive-windows.sh" --where
  OUTPUT_VARIABLE tarnwick_libarchive_windows
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE tarnwick_libarchive_windows_missing)
if(tarnwick_libarchive_windows_missing OR NOT EXISTS "${tarnwick_libarchive_windows}/lib/libarchive.a")
  message(FATAL_ERROR
    "libarchive for Windows is not in its cache ($ENV{TARNWICK_QT_WINDOWS_CACHE}, or /var/cache/tarnwick "
    "when that is not set). ./deps.sh windows (or ./deps.sh mingw) builds it once, in a few minutes.")
endif()

# Debian's libz-mingw-w64-dev; its static form, so that the programs stay one .exe each.
find_library(TARNWICK_MINGW_ZLIB NAMES libz.a REQUIRED)

set(LibArchive_INCLUDE_DIR "${tarnwick_libarchive_windows}/include" CACHE PATH "libarchive include directory" FORCE)
set(LibArchive_LIBRARY "${tarnwick_libarchive_windows}/lib/libarchive.a" CACHE FILEPATH "libarchive library" FORCE)
add_library(LibArchive::LibArchive STATIC IMPORTED GLOBAL)
# LIBARCHIVE_STATIC: archive.h would otherwise declare every call as imported from a DLL.
# After libarchive come what it calls: liblzma (built beside it), zlib, and advapi32 for
# the CryptoAPI it takes its random numbers and digests from.
set_target_properties(LibArchive::LibArchive PROPERTIES
  IMPORTED_LOCATION "${LibArchive_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LibArchive_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC
  INTERFACE_LINK_LIBRARIES "${tarnwick_libarchive_windows}/lib/liblzma.a;${TARNWICK_MINGW_ZLIB};advapi32")
