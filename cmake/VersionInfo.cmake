# The program's one version, from project(): the version information of every executable and
# library, the installer and the release's file names. The fourth number is the build's number
# (the "+1" of "1.0.0+1"); a release of a new version sets project()'s version, nothing else.
set(TALLOWIN_BUILD_NUMBER 1 CACHE STRING "Build number: the fourth part of the files' version")
if(NOT TALLOWIN_BUILD_NUMBER MATCHES "^[0-9]+$" OR TALLOWIN_BUILD_NUMBER GREATER 65535)
  message(FATAL_ERROR "TALLOWIN_BUILD_NUMBER must be a number from 0 to 65535")
endif()
set(TALLOWIN_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(TALLOWIN_VERSION_NUMBERS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${TALLOWIN_BUILD_NUMBER}")
set(TALLOWIN_VERSION_TEXT "${TALLOWIN_VERSION}+${TALLOWIN_BUILD_NUMBER}")

set(TALLOWIN_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tallowin_version.h.in
               ${TALLOWIN_GENERATED_DIR}/tallowin_version.h @ONLY)

# tallowin_version_resource(TARGET FILE_NAME DESCRIPTION): version information for a library of
# the program (FILE_NAME as installed, e.g. engine.dll).
function(tallowin_version_resource target file_name description)
  set(TALLOWIN_FILE_NAME ${file_name})
  set(TALLOWIN_FILE_DESCRIPTION ${description})
  set(_rc ${TALLOWIN_GENERATED_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library_version.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
endfunction()
