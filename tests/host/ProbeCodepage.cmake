# Runs every character of a code page, and random texts, through the UTF-8
# functions (tests/host/classes.c) and holds each result to the code page
# tables recorded from kernel32, read by check_codepage.py.
# -DHOST= -DLIBRARY= -DCODEPAGE= -DPLATFORM=linux|windows -DWORK_DIR=
# -DTABLES= -DCHECK= -DPYTHON= [-DEMULATOR=]
include("${CMAKE_CURRENT_LIST_DIR}/CodepageLocale.cmake")
codepage_environment(${CODEPAGE} ${PLATFORM} "${WORK_DIR}" env)
foreach(mode "probe" "random;1;20000")
  list(GET mode 0 name)
  set(output "${WORK_DIR}/${name}_${CODEPAGE}.txt")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${EMULATOR} "${HOST}" "${LIBRARY}" ${CODEPAGE}
                          ${mode}
                  OUTPUT_FILE "${output}" RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "classes ${name} failed (${rc}): ${errors}")
  endif()
  execute_process(COMMAND "${PYTHON}" "${CHECK}" "${TABLES}" ${CODEPAGE} "${output}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} on ${PLATFORM} (${output}):\n${report}")
  endif()
  message(STATUS "${name}: ${report}")
endforeach()
