# Installs the build into a fresh prefix, then builds and runs a C host
# against it twice: with find_package(Sealwort) and with pkg-config.
# -DBUILD_DIR= -DWORK_DIR= -DSOURCE_DIR= -DC_COMPILER=
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(item include/sealwort.h bin/sealwort lib/pkgconfig/sealwort.pc lib/cmake/Sealwort/SealwortConfigVersion.cmake)
  if(NOT EXISTS "${prefix}/${item}")
    message(FATAL_ERROR "not installed: ${item}")
  endif()
endforeach()
file(GLOB sonames "${prefix}/lib/libsealwort.so.*")
if(NOT sonames)
  message(FATAL_ERROR "no versioned libsealwort.so.N installed")
endif()

run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/find_package" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_BUILD_RPATH=${prefix}/lib)
run(${CMAKE_COMMAND} --build "${WORK_DIR}/find_package")
run("${WORK_DIR}/find_package/consumer")
message(STATUS "find_package: ${last_output}")

set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run(pkg-config --cflags --libs sealwort)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${C_COMPILER} -std=c99 -Wall -Werror "${SOURCE_DIR}/consumer.c" ${flags}
    "-Wl,-rpath,${prefix}/lib" -o "${WORK_DIR}/consumer_pkgconfig")
run("${WORK_DIR}/consumer_pkgconfig")
message(STATUS "pkg-config: ${last_output}")
