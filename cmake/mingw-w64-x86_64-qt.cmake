# The Windows cross build with the window: Qt for Windows from the cache that
# cmake/build-qt-windows.sh fills, whose own toolchain file finds Qt and its host tools and
# then loads ours (mingw-w64-x86_64.cmake). The script names the cache folder, so this
# takes exactly the Qt those options and that toolchain made, never a stale one.
execute_process(
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/build-qt-windows.sh" --where
  OUTPUT_VARIABLE tarnwick_qt_windows
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE tarnwick_qt_windows_missing)
if(tarnwick_qt_windows_missing OR NOT EXISTS "${tarnwick_qt_windows}/lib/cmake/Qt6/qt.toolchain.cmake")
  message(FATAL_ERROR
    "Qt for Windows is not in its cache ($ENV{TARNWICK_QT_WINDOWS_CACHE}, or /var/cache/tarnwick "
    "when that is not set). ./deps.sh qt-windows builds it once, in about an hour; the preset "
    "\"windows\" builds everything but the window without it.")
endif()
set(QT_CHAINLOAD_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")
include("${tarnwick_qt_windows}/lib/cmake/Qt6/qt.toolchain.cmake")
