# The build settings that fix the library's formats (declared in the top
# CMakeLists.txt), checked, and written into the generated config header.

if(NOT SEALWORT_AES_IV MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "SEALWORT_AES_IV must be hex digits only, got '${SEALWORT_AES_IV}'")
endif()
string(LENGTH "${SEALWORT_AES_IV}" _iv_len)
if(NOT _iv_len EQUAL 32)
  message(FATAL_ERROR "SEALWORT_AES_IV must be exactly 32 hex digits (16 bytes), got ${_iv_len}")
endif()

set(_alphabet "${SEALWORT_PASSPHRASE_ALPHABET}")
string(LENGTH "${_alphabet}" _alphabet_len)
if(NOT _alphabet MATCHES "^[0-9A-Za-z-]+$" OR NOT _alphabet_len EQUAL 63)
  message(FATAL_ERROR "SEALWORT_PASSPHRASE_ALPHABET must be 63 characters of 0-9, a-z, A-Z and '-', got ${_alphabet_len}: '${_alphabet}'")
endif()
foreach(_i RANGE 62)
  string(SUBSTRING "${_alphabet}" ${_i} 1 _c)
  string(FIND "${_alphabet}" "${_c}" _first)
  if(NOT _first EQUAL _i)
    message(FATAL_ERROR "SEALWORT_PASSPHRASE_ALPHABET holds '${_c}' more than once")
  endif()
endforeach()

set(_passphrase "${SEALWORT_DEFAULT_PASSPHRASE}")
string(LENGTH "${_passphrase}" _passphrase_len)
if(NOT _passphrase_len EQUAL 36)
  message(FATAL_ERROR "SEALWORT_DEFAULT_PASSPHRASE must be exactly 36 characters, got ${_passphrase_len}")
endif()

# The passphrase is written into the generated header as indices into the
# alphabet and composed at run time, so the binary holds no copy of it as a
# string; the source holds it only as this build setting.
set(_indices "")
foreach(_i RANGE 35)
  string(SUBSTRING "${_passphrase}" ${_i} 1 _c)
  string(FIND "${_alphabet}" "${_c}" _index)
  if(_index LESS 0)
    message(FATAL_ERROR "SEALWORT_DEFAULT_PASSPHRASE holds '${_c}', which is not in SEALWORT_PASSPHRASE_ALPHABET")
  endif()
  string(APPEND _indices "${_index}, ")
endforeach()

set(_iv_bytes "")
foreach(_i RANGE 0 30 2)
  string(SUBSTRING "${SEALWORT_AES_IV}" ${_i} 2 _hex)
  string(APPEND _iv_bytes "0x${_hex}, ")
endforeach()

set(SEALWORT_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated")
set(SEALWORT_CONFIG_ALPHABET "${_alphabet}")
set(SEALWORT_CONFIG_INDICES "${_indices}")
set(SEALWORT_CONFIG_IV "${_iv_bytes}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_config.h.in"
               "${SEALWORT_GENERATED_DIR}/sealwort_build_config.h" @ONLY)

# What `sealwort info` shows of the passphrase: enough to compare two
# builds, nothing that gives it away.
string(SHA256 _fingerprint "${_alphabet}\n${_passphrase}")
string(SUBSTRING "${_fingerprint}" 0 16 SEALWORT_PASSPHRASE_FINGERPRINT)
