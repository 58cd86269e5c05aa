# The WebAssembly build of this source tree, run from the native build with
# the same format settings, so that the package answers as this library.
find_program(SEALWORT_EMCC emcc DOC "emscripten's compiler, for the npm package")
set(_cryptopp "${PROJECT_SOURCE_DIR}/.deps/wasm32-emscripten/cryptopp/lib/libcryptopp.a")
if(NOT SEALWORT_EMCC OR NOT EXISTS "${_cryptopp}")
  set(_missing "emscripten or its Crypto++ (.deps/wasm32-emscripten) is missing: the npm package and its tests")
  if(SEALWORT_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${_missing}, and SEALWORT_REQUIRE_TEST_TOOLS asks for every test: run scripts/setup.sh")
  endif()
  message(STATUS "${_missing}: skipped (scripts/setup.sh installs them)")
  return()
endif()

include(ExternalProject)
set(SEALWORT_JS_PACKAGE_DIR "${CMAKE_BINARY_DIR}/wasm/js/package" CACHE INTERNAL "")
ExternalProject_Add(sealwort_js_package
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/wasm"
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/emscripten.cmake
             -DCMAKE_BUILD_TYPE=Release -DSEALWORT_WERROR=${SEALWORT_WERROR}
             -DSEALWORT_AES_IV=${SEALWORT_AES_IV}
             -DSEALWORT_PASSPHRASE_ALPHABET=${SEALWORT_PASSPHRASE_ALPHABET}
             -DSEALWORT_DEFAULT_PASSPHRASE=${SEALWORT_DEFAULT_PASSPHRASE}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
