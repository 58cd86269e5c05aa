# sealwort_aes_paths: decryption on each CBC path against OpenSSL's EVP
# (bench/aes_table.sh), linked to the tests' static copy of the library,
# where a path can be forced.  Included from bench/CMakeLists.txt, and by
# bench/aes_table.sh into an earlier tree's, so both build it alike.
if(WIN32 OR NOT OpenSSL_FOUND)
  return()
endif()
add_executable(sealwort_aes_paths aes_paths_timing.cpp)
target_link_libraries(sealwort_aes_paths PRIVATE sealwort_internal OpenSSL::Crypto sealwort_warnings)
