# Crypto++: through pkg-config on Linux; a cross build points
# CRYPTOPP_ROOT at a static build of its own.
if(CRYPTOPP_ROOT)
  add_library(sealwort_cryptopp INTERFACE)
  target_include_directories(sealwort_cryptopp SYSTEM INTERFACE "${CRYPTOPP_ROOT}/include")
  target_link_libraries(sealwort_cryptopp INTERFACE "${CRYPTOPP_ROOT}/lib/libcryptopp.a")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
  add_library(sealwort_cryptopp INTERFACE)
  target_link_libraries(sealwort_cryptopp INTERFACE PkgConfig::CRYPTOPP)
endif()
