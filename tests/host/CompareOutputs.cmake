# Runs the host program on the library and compares its output, line
# endings aside, with the committed table that the other platform's build
# must produce too.  -DHOST= -DLIBRARY= -DEXPECTED= [-DEMULATOR=]
# [-DPASSPHRASE=]: a build with a default passphrase other than the table's;
# its password-less lines must be what the password twins make under it,
# and the other lines the table's.
function(host_output variable)
  execute_process(COMMAND ${EMULATOR} "${HOST}" "${LIBRARY}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "host failed (${rc}): ${errors}")
  endif()
  string(REPLACE "\r" "" out "${out}")
  set(${variable} "${out}" PARENT_SCOPE)
endfunction()

# The lines of the functions that take a password.
function(with_password variable text)
  string(REGEX REPLACE "Sealwort_(En|De)cryptMessage(WithUTF8)?\\([^\n]*\n" "" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

host_output(actual)
file(READ "${EXPECTED}" expected)
if(PASSPHRASE)
  set(ENV{SEALWORT_TEST_PASSPHRASE} "${PASSPHRASE}")
  host_output(twins)
  unset(ENV{SEALWORT_TEST_PASSPHRASE})
  if(NOT actual STREQUAL twins)
    message(FATAL_ERROR "the password-less functions differ from their twins under the build's passphrase")
  endif()
  with_password(actual_rest "${actual}")
  with_password(expected_rest "${expected}")
  set(actual "${actual_rest}")
  set(expected "${expected_rest}")
endif()
if(NOT actual STREQUAL expected)
  get_filename_component(out "${HOST}" DIRECTORY)
  file(WRITE "${out}/host_outputs.txt" "${actual}")
  message(FATAL_ERROR "outputs differ from ${EXPECTED}; this build's are in ${out}/host_outputs.txt")
endif()
string(REGEX MATCHALL "\n" lines "${actual}")
list(LENGTH lines count)
message(STATUS "${count} outputs identical to ${EXPECTED}")
