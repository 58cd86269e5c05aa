# Cross build of the Windows library with Debian's mingw-w64 for the
# triplet `_triplet` (set by mingw-i686.cmake or mingw-x86_64.cmake), tests
# run under Wine.  Configuring installs nothing: scripts/setup.sh --windows
# does.
set(CMAKE_SYSTEM_NAME Windows)
set(SEALWORT_MINGW_TRIPLET ${_triplet})
foreach(_tool /usr/bin/${_triplet}-g++-posix /usr/bin/wine)
  if(NOT EXISTS ${_tool})
    message(FATAL_ERROR "${_tool} is missing: run scripts/setup.sh --windows")
  endif()
endforeach()

# The posix thread model gives the C++ runtime std::mutex and std::thread.
set(CMAKE_C_COMPILER /usr/bin/${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build run under Wine, in a Wine prefix of this triplet's
# own (made on first use, 64-bit where the loader is); no window, no debug
# chatter.
get_filename_component(SEALWORT_WINEPREFIX "${CMAKE_CURRENT_LIST_DIR}/../../.deps/wine-${_triplet}"
                       ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${SEALWORT_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= /usr/bin/wine)

# Test programs carry their C++ runtime inside, as Sealwort.dll does.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
