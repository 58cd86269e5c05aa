# Crypto++: through pkg-config on Linux.  The Windows and WebAssembly cross
# builds link a static Crypto++ that scripts/setup.sh builds from Debian's
# source package; its stamp is the hash of the script that made it, so a
# change of the script or its flags asks for a new build.
if(CRYPTOPP_ROOT)
  file(SHA256 "${PROJECT_SOURCE_DIR}/scripts/build-cryptopp.sh" _script_hash)
  set(_stamp "${CRYPTOPP_ROOT}/lib/libcryptopp.stamp")
  if(EXISTS "${_stamp}")
    file(READ "${_stamp}" _built_with)
    string(STRIP "${_built_with}" _built_with)
  endif()
  if(NOT EXISTS "${CRYPTOPP_ROOT}/lib/libcryptopp.a" OR NOT _built_with STREQUAL _script_hash)
    message(FATAL_ERROR "Crypto++ for ${SEALWORT_CRYPTOPP_TARGET} is missing or out of date in "
                        "${CRYPTOPP_ROOT}: run ${SEALWORT_CRYPTOPP_SETUP}")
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
