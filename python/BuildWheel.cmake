# Makes the wheel from a copy of python/ with the licence files beside it
# and the standalone library inside.  Refuses a library that needs more
# than glibc, and tags the wheel manylinux_2_N for the newest GLIBC_2.N
# symbol version it needs.
# -DPYTHON= -DSOURCE_DIR= -DLIBRARY= -DOBJDUMP= -DWORK_DIR= -DOUT_DIR=
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" RESULT_VARIABLE rc OUTPUT_VARIABLE headers)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "NEEDED +" "" name "${entry}")
  if(NOT name MATCHES "^(libc|libm|libdl|libpthread|librt)\\.so\\.[0-9]+$|^ld-linux")
    message(FATAL_ERROR "the wheel's library needs ${name}, which is not part of glibc")
  endif()
endforeach()
string(REGEX MATCHALL "GLIBC_2\\.[0-9]+" versions "${headers}")
set(newest 0)
foreach(version IN LISTS versions)
  string(REGEX REPLACE "GLIBC_2\\." "" minor "${version}")
  if(minor GREATER newest)
    set(newest ${minor})
  endif()
endforeach()
execute_process(COMMAND uname -m OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
set(platform "manylinux_2_${newest}_${machine}")

file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/python/" DESTINATION "${WORK_DIR}"
     PATTERN __pycache__ EXCLUDE PATTERN tests EXCLUDE PATTERN "*.egg-info" EXCLUDE
     PATTERN build EXCLUDE PATTERN dist EXCLUDE PATTERN CMakeLists.txt EXCLUDE
     PATTERN BuildWheel.cmake EXCLUDE)
file(COPY "${SOURCE_DIR}/LICENSE" "${SOURCE_DIR}/THIRD-PARTY-NOTICES" DESTINATION "${WORK_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
file(GLOB old "${OUT_DIR}/sealwort-*.whl")
if(old)
  file(REMOVE ${old})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SEALWORT_WHEEL_LIBRARY=${LIBRARY} SEALWORT_WHEEL_PLATFORM=${platform}
          "${PYTHON}" -m build --no-isolation --wheel --outdir "${OUT_DIR}" .
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the wheel build failed:\n${out}\n${err}")
endif()
file(GLOB wheel "${OUT_DIR}/sealwort-*.whl")
message(STATUS "wheel: ${wheel}")
