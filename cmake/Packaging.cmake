# cpack: on Linux the Debian packages, split as Debian splits a library --
#   libsealwort1     the shared library (SONAME libsealwort.so.1), with a
#                    shlibs file
#   libsealwort-dev  header, unversioned link, CMake package, pkg-config file
#   sealwort         the command, its man page and completion
#   python3-sealwort the Python module
# -- each with the licence as its copyright file; on Windows a ZIP of the
# DLL, its import library, sealwort.def, the header and the licences.
set(CPACK_PACKAGE_NAME sealwort)
set(CPACK_PACKAGE_VENDOR "The Sealwort authors")
set(CPACK_PACKAGE_CONTACT "The Sealwort authors <maintainers@sealwort.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "message and AES-256-CBC encryption library")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Runtime Development Tools Python)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://sealwort.invalid/")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(_so ${SEALWORT_PACKAGES_Runtime})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${_so})
  # The shlibs file, and an ldconfig trigger rather than maintainer scripts.
  file(WRITE "${PROJECT_BINARY_DIR}/debian/shlibs"
       "libsealwort ${PROJECT_VERSION_MAJOR} ${_so} (>= ${PROJECT_VERSION})\n")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
      "${PROJECT_BINARY_DIR}/debian/shlibs;${PROJECT_SOURCE_DIR}/cmake/debian/triggers")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${SEALWORT_PACKAGES_Development})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${_so} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${SEALWORT_PACKAGES_Tools})
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  # dpkg-shlibdeps finds the package's own library in the staged runtime.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      "${PROJECT_BINARY_DIR}/_CPack_Packages/Linux/DEB/sealwort-${PROJECT_VERSION}-Linux/Runtime/usr/${CMAKE_INSTALL_LIBDIR}")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${_so} (>= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${SEALWORT_PACKAGES_Python})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, ${_so} (>= ${PROJECT_VERSION})")
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; these are the rest.
  set(_about "Thirteen plain C functions: password messages (RC4 under an MD5-derived\n40-bit key, in Base64) and AES-256-CBC over byte buffers, in the formats\nof the Windows Sealwort.dll.")
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${_about}\n\nThis package holds the shared library.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "${_about}\n\nThis package holds the header, the CMake package and the pkg-config file.")
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION "${_about}\n\nThis package holds the sealwort command.")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "${_about}\n\nThis package holds the Python module (ctypes).")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
