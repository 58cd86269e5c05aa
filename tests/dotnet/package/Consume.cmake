# cmake -P: restores the test project from CONFIG's sources (the freshly
# packed Sealwort and the test packages), then runs `dotnet test`, and
# prints the edge rows it skipped by name.
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/DotnetScript.cmake")
sealwort_dotnet_script(Consume.cmake DOTNET PROJECT CONFIG VERSION WORK_DIR HOME_DIR)
set(_skips "${WORK_DIR}/skipped.txt")
set(ENV{SEALWORT_SKIP_LOG} "${_skips}")
file(REMOVE "${_skips}")
# The version was packed again: drop the copy an earlier restore unpacked.
file(REMOVE_RECURSE "${HOME_DIR}/packages/sealwort")

set(_common --artifacts-path "${WORK_DIR}/artifacts" "-p:SealwortVersion=${VERSION}")
execute_process(COMMAND "${DOTNET}" restore "${PROJECT}" --configfile "${CONFIG}" ${_common}
                RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "dotnet restore ${PROJECT}: exit status ${_status}")
endif()
execute_process(COMMAND "${DOTNET}" test "${PROJECT}" --no-restore ${_common} RESULT_VARIABLE _status)
if(EXISTS "${_skips}")
  file(STRINGS "${_skips}" _lines)
  foreach(_line IN LISTS _lines)
    message(STATUS "${_line}")
  endforeach()
endif()
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "dotnet test ${PROJECT}: exit status ${_status}")
endif()
