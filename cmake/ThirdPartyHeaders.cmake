# nlohmann/json and stb are header-only. They come from the system's packages (Debian:
# nlohmann-json3-dev, libstb-dev) and are copied into the build folder, so that a cross build can
# use them without the host's whole /usr/include on its include path.
#
# TALLOWIN_HEADERS_DIR may name a folder that holds nlohmann/json.hpp and stb_image_write.h
# (directly or under stb/), on Windows for example an MSYS2 or vcpkg include folder.
set(TALLOWIN_HEADERS_DIR "" CACHE PATH "Folder with nlohmann/json.hpp and stb_image_write.h")

function(_tallowin_find_header var header)
  find_path(${var} ${header}
    HINTS ${TALLOWIN_HEADERS_DIR} /usr/include /usr/local/include
    PATH_SUFFIXES stb
    NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${var})
    message(FATAL_ERROR "${header} not found: install nlohmann-json3-dev and libstb-dev, "
                        "or set TALLOWIN_HEADERS_DIR")
  endif()
endfunction()

_tallowin_find_header(TALLOWIN_JSON_INCLUDE nlohmann/json.hpp)
_tallowin_find_header(TALLOWIN_STB_HEADER_DIR stb_image_write.h)

set(_headers ${CMAKE_BINARY_DIR}/third_party/include)
file(COPY ${TALLOWIN_JSON_INCLUDE}/nlohmann DESTINATION ${_headers})
file(COPY ${TALLOWIN_STB_HEADER_DIR}/stb_image_write.h ${TALLOWIN_STB_HEADER_DIR}/stb_image.h
     DESTINATION ${_headers}/stb)

add_library(tallowin_third_party_headers INTERFACE)
target_include_directories(tallowin_third_party_headers SYSTEM INTERFACE ${_headers})
