# Fails unless the library exports exactly the thirteen functions of
# sealwort.h (on Windows: at ordinals 1 to 13 in the order of the table).
set(expected
  Sealwort_EncryptMessage Sealwort_DecryptMessage Sealwort_EncryptMessageWithPassword
  Sealwort_DecryptMessageWithPassword Sealwort_FreeBuffer Sealwort_EncryptMessageWithUTF8
  Sealwort_DecryptMessageWithUTF8 Sealwort_EncryptMessageWithPasswordAndUTF8
  Sealwort_DecryptMessageWithPasswordAndUTF8 Sealwort_AES_Encrypt Sealwort_AES_Decrypt
  Sealwort_AES_EncryptWithUTF8 Sealwort_AES_DecryptWithUTF8)

if(LIBRARY MATCHES "\\.dll$")
  execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE dump RESULTS_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
  endif()
  # Lines of the export table: "\t[   0] +base[   1]  0000 Sealwort_..."
  string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\] +[0-9a-fA-F]+ [A-Za-z0-9_@?]+" entries "${dump}")
  set(actual "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "\\+base\\[ *([0-9]+)\\] +[0-9a-fA-F]+ ([A-Za-z0-9_@?]+)" "\\1:\\2" pair "${entry}")
    list(APPEND actual "${pair}")
  endforeach()
  set(wanted "")
  set(ordinal 1)
  foreach(name IN LISTS expected)
    list(APPEND wanted "${ordinal}:${name}")
    math(EXPR ordinal "${ordinal} + 1")
  endforeach()
  list(SORT actual)
  list(SORT wanted)
else()
  execute_process(COMMAND "${NM}" -D --defined-only --format=posix "${LIBRARY}"
                  OUTPUT_VARIABLE dump RESULTS_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${dump}")
  set(actual "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ")
      list(APPEND actual "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(wanted ${expected})
  list(SORT actual)
  list(SORT wanted)
endif()

if(NOT actual STREQUAL wanted)
  message(FATAL_ERROR "Exported symbols differ.\n  expected: ${wanted}\n  actual:   ${actual}")
endif()
list(LENGTH actual count)
message(STATUS "exactly ${count} exports, as expected")
