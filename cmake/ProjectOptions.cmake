# Compiler settings every target of the project shares, through the interface target
# tallowin_options.
add_library(tallowin_options INTERFACE)

if(MSVC)
  target_compile_options(tallowin_options INTERFACE /W4 /permissive- /utf-8)
  # The installed folder must run on a clean Windows: the C and C++ runtimes are linked in.
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
else()
  target_compile_options(tallowin_options INTERFACE -Wall -Wextra)
endif()

if(WIN32)
  target_compile_definitions(tallowin_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                                                        NOMINMAX _WIN32_WINNT=0x0A00)
endif()

if(MINGW)
  # libgcc, libstdc++ and winpthread are linked statically: no MinGW runtime DLL beside the
  # program.
  target_link_options(tallowin_options INTERFACE -static -static-libgcc -static-libstdc++)
  # Sections aligned to whole pages in the file, as in the memory image: Wine can then map the
  # program and its libraries from their files (shared, clean pages) instead of copying each
  # into private memory.
  target_link_options(tallowin_options INTERFACE -Wl,--file-alignment,4096)
endif()

if(TALLOWIN_SANITIZE)
  if(MSVC OR WIN32)
    message(FATAL_ERROR "TALLOWIN_SANITIZE is for the native Linux build")
  endif()
  set(_sanitizers -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_compile_options(tallowin_options INTERFACE ${_sanitizers})
  target_link_options(tallowin_options INTERFACE ${_sanitizers})
endif()
