# The version record, icon and manifest that Windows shows and reads for each program:
# Explorer's Properties, Task Manager and the installer name the program, its maker and
# version from the record; the manifest says which Windows versions it was made for and
# how it wants to run.
#
# The maker and the copyright are the licence's own line, so that the record, the licence
# and the .msi's Manufacturer (which the .msi test compares) name the same holder.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE TARNWICK_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\([cC]\\) [0-9, -]+ " "" TARNWICK_RC_COMPANY "${TARNWICK_RC_COPYRIGHT}")
if(NOT TARNWICK_RC_COPYRIGHT OR TARNWICK_RC_COMPANY STREQUAL TARNWICK_RC_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\" to take the holder from")
endif()

# tarnwick_windows_resources(TARGET NAME DESCRIPTION MANIFEST): NAME is the file name
# without .exe, MANIFEST a file beside the calling CMakeLists.txt.
function(tarnwick_windows_resources target name description manifest)
  set(TARNWICK_RC_NAME ${name})
  set(TARNWICK_RC_DESCRIPTION ${description})
  set(TARNWICK_RC_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/${manifest})
  set(TARNWICK_RC_ICON ${PROJECT_SOURCE_DIR}/app/resources/tarnwick.ico)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_program.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  # windres reads the manifest and icon itself: CMake would not rebuild the record when
  # they change.
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc APPEND PROPERTY
               OBJECT_DEPENDS ${TARNWICK_RC_MANIFEST} ${TARNWICK_RC_ICON})
endfunction()
