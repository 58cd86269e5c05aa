# Runs tests/host/classes.c in a code page and compares its lines with the
# committed table of that code page, which holds for every platform.
# -DHOST= -DLIBRARY= -DCODEPAGE= -DEXPECTED= -DPLATFORM=linux|windows
# -DWORK_DIR= [-DEMULATOR=]
include("${CMAKE_CURRENT_LIST_DIR}/CodepageLocale.cmake")
codepage_environment(${CODEPAGE} ${PLATFORM} "${WORK_DIR}" env)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${EMULATOR} "${HOST}" "${LIBRARY}" ${CODEPAGE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE actual ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "classes failed (${rc}): ${errors}")
endif()
string(REPLACE "\r" "" actual "${actual}")

file(STRINGS "${EXPECTED}" lines)
set(expected "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#")
    continue()
  else()
    string(APPEND expected "${line}\n")
  endif()
endforeach()
if(NOT actual STREQUAL expected)
  file(WRITE "${WORK_DIR}/classes_${CODEPAGE}.actual" "${actual}")
  message(FATAL_ERROR "code page ${CODEPAGE} on ${PLATFORM} differs from ${EXPECTED}:\n${actual}")
endif()
message(STATUS "code page ${CODEPAGE} on ${PLATFORM}: as ${EXPECTED}")
