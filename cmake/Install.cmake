# cmake --install, in the components Debian splits a library into:
#   Runtime      the shared library with its SONAME link
#   Development  the header, the unversioned link, a CMake package
#                (find_package(Sealwort) -> Sealwort::sealwort) with a
#                version file, a pkg-config file and the C# wrapper
#   Tools        the command, its man page and bash completion
#   Python       the Python module
#   SQLite, PostgreSQL  the database extensions (sql/)
# and the licence files, with every component.
include(CMakePackageConfigHelpers)

set(SEALWORT_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Sealwort")

install(TARGETS sealwort EXPORT SealwortTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES "${PROJECT_SOURCE_DIR}/include/sealwort.h" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT Development)
if(WIN32)
  # For MSVC hosts: lib /def:sealwort.def /machine:x86 (or x64) makes the
  # import library.
  install(FILES "${PROJECT_SOURCE_DIR}/src/api/windows/sealwort.def" DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT Development)
endif()
# The licence files with every component, into one documentation folder
# (Debian's packages make their own, one per package, from debian/); the
# Windows package has them at its top.
if(WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES"
                "${PROJECT_SOURCE_DIR}/README.md" DESTINATION . COMPONENT Runtime)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs" DESTINATION . COMPONENT Runtime)
else()
  set(SEALWORT_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/sealwort")
  foreach(_component Runtime Development Tools Python)
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES"
            DESTINATION "${SEALWORT_DOC_DIR}" COMPONENT ${_component})
  endforeach()
  install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${SEALWORT_DOC_DIR}"
          COMPONENT Development)
  # The manual, where the README's links find it.
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs" DESTINATION "${SEALWORT_DOC_DIR}"
          COMPONENT Development)
  # CHANGELOG in the tree is a link to Debian's changelog: install the file
  # it names, which a copied link would leave dangling.
  install(FILES "${PROJECT_SOURCE_DIR}/debian/changelog" DESTINATION "${SEALWORT_DOC_DIR}"
          RENAME CHANGELOG COMPONENT Development)
endif()

# The C# wrapper, as the source Mono compiles (mcs -unsafe); .NET takes
# the NuGet package instead.
file(GLOB _sealwort_dotnet_sources "${PROJECT_SOURCE_DIR}/bindings/dotnet/*.cs")
install(FILES ${_sealwort_dotnet_sources}
        DESTINATION "${CMAKE_INSTALL_DATADIR}/sealwort/dotnet" COMPONENT Development)

install(EXPORT SealwortTargets NAMESPACE Sealwort:: DESTINATION "${SEALWORT_CMAKE_DIR}"
        COMPONENT Development)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/SealwortConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/SealwortConfig.cmake" INSTALL_DESTINATION "${SEALWORT_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/SealwortConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/SealwortConfig.cmake"
              "${PROJECT_BINARY_DIR}/SealwortConfigVersion.cmake"
        DESTINATION "${SEALWORT_CMAKE_DIR}" COMPONENT Development)

if(NOT WIN32)
  # Written at install time, for the prefix the install goes to.
  install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\"
      -DIN=${CMAKE_CURRENT_LIST_DIR}/sealwort.pc.in -DOUT=${PROJECT_BINARY_DIR}/install/sealwort.pc
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
      \"-DPROJECT_DESCRIPTION=${PROJECT_DESCRIPTION}\" -DPROJECT_VERSION=${PROJECT_VERSION}
      \"-DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX}\"
      -P ${CMAKE_CURRENT_LIST_DIR}/WritePkgConfig.cmake)" COMPONENT Development)
  install(FILES "${PROJECT_BINARY_DIR}/install/sealwort.pc"
          DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT Development)
endif()

if(TARGET sealwort_cli)
  install(TARGETS sealwort_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
endif()

# The Python module (component Python), where the interpreter that the
# prefix belongs to searches.
if(NOT WIN32)
  install(CODE "set(SEALWORT_PYTHON \"${SEALWORT_PYTHON}\")
    set(SEALWORT_PYTHON_DIR \"${SEALWORT_PYTHON_DIR}\")
    set(SEALWORT_PYTHON_SOURCE \"${PROJECT_SOURCE_DIR}/python/sealwort\")
    set(SEALWORT_PYTHON_LOCATION \"${PROJECT_BINARY_DIR}/install/_location.py\")
    set(SEALWORT_LIBRARY_DIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(SEALWORT_SONAME libsealwort.so.${PROJECT_VERSION_MAJOR})" COMPONENT Python)
  install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/InstallPythonModule.cmake" COMPONENT Python)
endif()
