# The WebAssembly module of the npm package: Debian's emscripten, with
# WebAssembly's own exception handling, so that the module is standalone
# (it imports a few WASI calls and nothing of emscripten's JavaScript).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_C_FLAGS_INIT "-fwasm-exceptions -mbulk-memory")
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -mbulk-memory")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -mbulk-memory")
