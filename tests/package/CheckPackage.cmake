# The library as distributors and host projects take it:
#  1. installed into a private prefix: a C host built with find_package and
#     with pkg-config, and the command, which carries its own copy of the
#     library and needs no shared one;
#  2. installed with the prefix /usr into a staging root (DESTDIR), as a
#     distribution builds it: the same through PKG_CONFIG_SYSROOT_DIR,
#     pkg-config pointing into the staged usr/include, a command with no
#     RUNPATH, and the same build installed under another prefix, where its
#     command runs as well;
#  3. added with add_subdirectory: the library alone.
# (The Debian packages have a test of their own, debian_test.sh.)
# -DBUILD_DIR= -DWORK_DIR= -DSOURCE_DIR= -DPROJECT_SOURCE_DIR= -DC_COMPILER=
#  -DCXX_COMPILER= -DLIBDIR= (the install's library folder, relative)
#  -DCONTRACT= (the build's call contract)
file(REMOVE_RECURSE "${WORK_DIR}")

# The default passphrase's ciphertext of "Hello, world", from the contract.
file(STRINGS "${CONTRACT}" default_row REGEX "^default\tEncryptMessage\t[^\t]*\tHello, world$")
string(REGEX REPLACE "^default\tEncryptMessage\t([^\t]*)\t.*" "\\1" DEFAULT_ANSWER "${default_row}")
if(NOT DEFAULT_ANSWER)
  message(FATAL_ERROR "${CONTRACT} has no default row for \"Hello, world\"")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(require_installed root)
  foreach(item include/sealwort.h bin/sealwort ${LIBDIR}/pkgconfig/sealwort.pc
               ${LIBDIR}/cmake/Sealwort/SealwortConfigVersion.cmake share/man/man1/sealwort.1.gz
               share/bash-completion/completions/sealwort share/doc/sealwort/LICENSE
               share/doc/sealwort/THIRD-PARTY-NOTICES share/doc/sealwort/README.md
               share/doc/sealwort/CHANGELOG share/doc/sealwort/docs/library.md)
    if(NOT EXISTS "${root}/${item}")
      message(FATAL_ERROR "not installed: ${item} (under ${root})")
    endif()
  endforeach()
  # The tree's CHANGELOG is a link to debian/changelog: the install holds
  # the file's text, not the link (which would dangle), nor another file.
  if(IS_SYMLINK "${root}/share/doc/sealwort/CHANGELOG")
    message(FATAL_ERROR "share/doc/sealwort/CHANGELOG is installed as a link, not a file")
  endif()
  file(READ "${root}/share/doc/sealwort/CHANGELOG" installed_changelog)
  file(READ "${PROJECT_SOURCE_DIR}/debian/changelog" changelog)
  if(NOT installed_changelog STREQUAL changelog OR changelog STREQUAL "")
    message(FATAL_ERROR "share/doc/sealwort/CHANGELOG is not debian/changelog's text")
  endif()
  file(GLOB sonames "${root}/${LIBDIR}/libsealwort.so.*")
  if(NOT sonames)
    message(FATAL_ERROR "no versioned libsealwort.so.N installed under ${root}")
  endif()
endfunction()

# pkg-config's flags for the consumer, built and run against `libdir`.
function(build_with_pkg_config name libdir)
  run(pkg-config --cflags --libs sealwort)
  string(STRIP "${last_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${C_COMPILER} -std=c99 -Wall -Werror "${SOURCE_DIR}/consumer.c" ${flags}
      "-Wl,-rpath,${libdir}" -o "${WORK_DIR}/${name}")
  run("${WORK_DIR}/${name}")
  message(STATUS "pkg-config (${name}): ${last_output}")
endfunction()

# Points pkg-config at the /usr tree under `root` alone, as a sysroot;
# sets `libdir` to that tree's library folder.
function(use_sysroot root)
  file(GLOB pc "${root}/usr/lib*/pkgconfig/sealwort.pc" "${root}/usr/lib/*/pkgconfig/sealwort.pc")
  list(GET pc 0 pc)
  get_filename_component(pc_dir "${pc}" DIRECTORY)
  get_filename_component(dir "${pc_dir}" DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_LIBDIR} "${pc_dir}")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${root}")
  set(libdir "${dir}" PARENT_SCOPE)
endfunction()

# 1. A private prefix.
set(prefix "${WORK_DIR}/prefix")
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
require_installed("${prefix}")
run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/find_package" -B "${WORK_DIR}/find_package" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_BUILD_RPATH=${prefix}/${LIBDIR})
run(${CMAKE_COMMAND} --build "${WORK_DIR}/find_package")
run("${WORK_DIR}/find_package/consumer")
message(STATUS "find_package: ${last_output}")
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
build_with_pkg_config(consumer_pkgconfig "${prefix}/${LIBDIR}")
# The command with the shared library out of reach: it links none.
function(check_command command)
  execute_process(COMMAND readelf -d "${command}" OUTPUT_VARIABLE dynamic)
  if(dynamic MATCHES "libsealwort")
    message(FATAL_ERROR "${command} needs the shared library:\n${dynamic}")
  endif()
  set(ENV{LD_LIBRARY_PATH} "/nonexistent")
  run("${command}" encrypt "Hello, world")
  unset(ENV{LD_LIBRARY_PATH})
  if(NOT last_output STREQUAL "${DEFAULT_ANSWER}\n")
    message(FATAL_ERROR "${command} printed: ${last_output}")
  endif()
endfunction()
check_command("${prefix}/bin/sealwort")
# The installed module finds the installed library by itself.
# (Under a prefix of its own, python3 names the folder site-packages.)
file(GLOB python_dir "${prefix}/lib/python3*/site-packages")
set(ENV{PYTHONPATH} "${python_dir}")
run(/usr/bin/python3 -c "import sealwort\nprint(sealwort.decrypt_message('${DEFAULT_ANSWER}'))")
unset(ENV{PYTHONPATH})
if(NOT last_output STREQUAL "b'Hello, world'\n")
  message(FATAL_ERROR "the installed Python module printed: ${last_output}")
endif()

# 1b. The README's two components, Runtime and Tools, alone: the library,
# the command with its page and completion and the licence files, and
# nothing of the development files or the Python module.
set(components "${WORK_DIR}/components")
file(REMOVE_RECURSE "${components}")
foreach(component Runtime Tools)
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${components}" --component ${component})
endforeach()
foreach(item bin/sealwort share/man/man1/sealwort.1.gz share/bash-completion/completions/sealwort
             share/doc/sealwort/LICENSE share/doc/sealwort/THIRD-PARTY-NOTICES)
  if(NOT EXISTS "${components}/${item}")
    message(FATAL_ERROR "not installed by Runtime and Tools: ${item}")
  endif()
endforeach()
file(GLOB sonames "${components}/${LIBDIR}/libsealwort.so.*")
foreach(item include/sealwort.h ${LIBDIR}/libsealwort.so ${LIBDIR}/pkgconfig/sealwort.pc lib/python3)
  if(EXISTS "${components}/${item}" OR IS_SYMLINK "${components}/${item}")
    message(FATAL_ERROR "installed by Runtime and Tools, which should leave it out: ${item}")
  endif()
endforeach()
if(NOT sonames)
  message(FATAL_ERROR "Runtime installed no libsealwort.so.N under ${components}")
endif()
check_command("${components}/bin/sealwort")

# 2. /usr, staged.
set(stage "${WORK_DIR}/stage")
run(${CMAKE_COMMAND} -S "${PROJECT_SOURCE_DIR}" -B "${WORK_DIR}/usr-build" -DCMAKE_INSTALL_PREFIX=/usr
    -DCMAKE_BUILD_TYPE=Release -DSEALWORT_BUILD_TESTS=OFF -DSEALWORT_BUILD_BENCH=OFF
    -DSEALWORT_BUILD_SQL=OFF
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
run(${CMAKE_COMMAND} --build "${WORK_DIR}/usr-build" --parallel 4)
set(ENV{DESTDIR} "${stage}")
run(${CMAKE_COMMAND} --install "${WORK_DIR}/usr-build")
unset(ENV{DESTDIR})
use_sysroot("${stage}")
run(pkg-config --cflags sealwort)
string(STRIP "${last_output}" cflags)
if(NOT cflags STREQUAL "-I${stage}/usr/include")
  message(FATAL_ERROR "pkg-config --cflags under /usr gave '${cflags}', not -I${stage}/usr/include")
endif()
build_with_pkg_config(consumer_usr "${libdir}")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
unset(ENV{PKG_CONFIG_LIBDIR})
execute_process(COMMAND readelf -d "${stage}/usr/bin/sealwort" OUTPUT_VARIABLE dynamic)
if(dynamic MATCHES "RUNPATH|RPATH")
  message(FATAL_ERROR "the command installed under /usr has a RUNPATH:\n${dynamic}")
endif()

check_command("${stage}/usr/bin/sealwort")

# 2b. That build under another prefix: its command runs there too.
run(${CMAKE_COMMAND} --install "${WORK_DIR}/usr-build" --prefix "${WORK_DIR}/elsewhere")
check_command("${WORK_DIR}/elsewhere/bin/sealwort")

# 3. add_subdirectory, with the test frameworks out of reach.
run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/subproject" -B "${WORK_DIR}/subproject"
    -DSEALWORT_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run(${CMAKE_COMMAND} --build "${WORK_DIR}/subproject" --parallel 4)
run("${WORK_DIR}/subproject/consumer")
message(STATUS "add_subdirectory: ${last_output}")
