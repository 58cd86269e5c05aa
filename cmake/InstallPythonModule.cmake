# Run by `cmake --install` (component Python), for the prefix the install
# really goes to: puts the module where that prefix's python3 searches, and
# tells it where its library was installed.  Debian's python searches
# /usr/lib/python3/dist-packages and /usr/local/lib/python3.X/dist-packages,
# not the site-packages of other prefixes, so the folder comes from the
# interpreter's own install schemes.
# Set before: SEALWORT_PYTHON (the interpreter), SEALWORT_PYTHON_DIR (empty,
# or the folder, under the prefix unless absolute), SEALWORT_PYTHON_SOURCE,
# SEALWORT_PYTHON_LOCATION (the file to write), SEALWORT_LIBRARY_DIR, SEALWORT_SONAME.
set(_dir "${SEALWORT_PYTHON_DIR}")
if(NOT _dir)
  execute_process(
    COMMAND "${SEALWORT_PYTHON}" -c [=[
import os, sys, sysconfig
prefix = os.path.normpath(sys.argv[1])
schemes = sysconfig.get_scheme_names()
if prefix == "/usr" and "deb_system" in schemes:
    print(sysconfig.get_path("purelib", "deb_system"))
elif prefix == "/usr/local" and "posix_local" in schemes:
    print(sysconfig.get_path("purelib", "posix_local"))
else:
    print(sysconfig.get_path("purelib", "posix_prefix",
                             vars={"base": prefix, "platbase": prefix}))
]=] "${CMAKE_INSTALL_PREFIX}"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _dir ERROR_VARIABLE _error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0 OR NOT _dir)
    message(FATAL_ERROR "${SEALWORT_PYTHON} could not name its packages folder under "
                        "${CMAKE_INSTALL_PREFIX}: ${_error}; set SEALWORT_PYTHON_DIR")
  endif()
elseif(NOT IS_ABSOLUTE "${_dir}")
  set(_dir "${CMAKE_INSTALL_PREFIX}/${_dir}")
endif()

if(IS_ABSOLUTE "${SEALWORT_LIBRARY_DIR}")
  set(_library "${SEALWORT_LIBRARY_DIR}/${SEALWORT_SONAME}")
else()
  set(_library "${CMAKE_INSTALL_PREFIX}/${SEALWORT_LIBRARY_DIR}/${SEALWORT_SONAME}")
endif()
file(WRITE "${SEALWORT_PYTHON_LOCATION}"
     "# Written when the module was installed.\nLIBRARY = \"${_library}\"\n")
file(INSTALL "${SEALWORT_PYTHON_SOURCE}" DESTINATION "${_dir}" PATTERN __pycache__ EXCLUDE)
file(INSTALL "${SEALWORT_PYTHON_LOCATION}" DESTINATION "${_dir}/sealwort")
