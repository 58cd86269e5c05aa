# Cross build of the 32-bit Windows library with Debian's mingw-w64, tests
# run under Wine.  On a machine without the toolchain or Wine, the project's
# setup script installs them first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_triplet i686-w64-mingw32)
get_filename_component(_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if(NOT EXISTS /usr/bin/${_triplet}-g++-posix OR NOT EXISTS /usr/bin/wine)
  execute_process(COMMAND bash "${_source_dir}/scripts/setup.sh" --windows RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "scripts/setup.sh --windows failed; it installs mingw-w64 and Wine")
  endif()
endif()

# The posix thread model gives the C++ runtime std::mutex and std::thread.
set(CMAKE_C_COMPILER /usr/bin/${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build run under Wine; no window, no debug chatter.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= /usr/bin/wine)

# Test programs carry their C++ runtime inside, as Sealwort.dll does.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
