# Runs the host program on the library and compares its output, line
# endings aside, with the committed table that the other platform's build
# must produce too.  -DHOST= -DLIBRARY= -DEXPECTED= [-DEMULATOR=]
execute_process(COMMAND ${EMULATOR} "${HOST}" "${LIBRARY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE actual ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "host failed (${rc}): ${errors}")
endif()
string(REPLACE "\r" "" actual "${actual}")
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  get_filename_component(out "${HOST}" DIRECTORY)
  file(WRITE "${out}/host_outputs.txt" "${actual}")
  message(FATAL_ERROR "outputs differ from ${EXPECTED}; this build's are in ${out}/host_outputs.txt")
endif()
string(REGEX MATCHALL "\n" lines "${actual}")
list(LENGTH lines count)
message(STATUS "${count} outputs identical to ${EXPECTED}")
