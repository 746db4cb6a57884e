# GoogleTest for both builds. The native build uses the installed package; a cross build (and any
# build without the package) compiles GoogleTest from source with the project's compiler.
include(GoogleTest)

set(TALLOWIN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source folder")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()

if(NOT TARGET GTest::gtest_main)
  if(NOT EXISTS ${TALLOWIN_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found at ${TALLOWIN_GTEST_SOURCE}: "
                        "install Debian's googletest package or set TALLOWIN_GTEST_SOURCE")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TALLOWIN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(_lib gtest gtest_main gmock)
    if(NOT TARGET GTest::${_lib})
      add_library(GTest::${_lib} ALIAS ${_lib})
    endif()
  endforeach()
endif()

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Windows test executables run through Wine in a prefix of this build folder.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
endif()

# tallowin_add_test(NAME SOURCES src... [LIBS lib...] [PROPERTIES name value...]
#                   [FOREGROUND gtest-filter])
# One test executable; ctest lists each of its test cases (through Wine for Windows builds), with
# the properties given besides its time limit. The cases FOREGROUND names check which window is in
# front or has the keyboard: any other test that shows a window at the same moment takes that from
# them, so they run alone.
# The environment of every native test under the sanitizers: what system libraries keep for the
# life of the process is no leak of ours.
set(TALLOWIN_TEST_ENVIRONMENT "")
if(TALLOWIN_SANITIZE)
  set(TALLOWIN_TEST_ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endif()

function(tallowin_add_test name)
  cmake_parse_arguments(ARG "" "FOREGROUND" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(TALLOWIN_TEST_ENVIRONMENT)
    list(APPEND ARG_PROPERTIES ENVIRONMENT "${TALLOWIN_TEST_ENVIRONMENT}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock tallowin_options)
  if(NOT ARG_FOREGROUND)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES})
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_FILTER "-${ARG_FOREGROUND}"
                       PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_FILTER "${ARG_FOREGROUND}"
                       PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE ${ARG_PROPERTIES})
endfunction()
