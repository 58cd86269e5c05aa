# Crypto++: through pkg-config on Linux.  The Windows cross build links a
# static Crypto++ built from Debian's source package, made on first use.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(CRYPTOPP_ROOT "${PROJECT_SOURCE_DIR}/.deps/i686-w64-mingw32/cryptopp" CACHE PATH
      "Static Crypto++ for the Windows build")
  if(NOT EXISTS "${CRYPTOPP_ROOT}/lib/libcryptopp.a")
    message(STATUS "Building Crypto++ for Windows into ${CRYPTOPP_ROOT}")
    execute_process(COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/build-cryptopp-mingw.sh" "${CRYPTOPP_ROOT}"
                    RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "scripts/build-cryptopp-mingw.sh failed")
    endif()
  endif()
  add_library(sealwort_cryptopp INTERFACE)
  target_include_directories(sealwort_cryptopp SYSTEM INTERFACE "${CRYPTOPP_ROOT}/include")
  target_link_libraries(sealwort_cryptopp INTERFACE "${CRYPTOPP_ROOT}/lib/libcryptopp.a")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
  add_library(sealwort_cryptopp INTERFACE)
  target_link_libraries(sealwort_cryptopp INTERFACE PkgConfig::CRYPTOPP)
endif()
