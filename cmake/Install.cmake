# cmake --install: the header, the shared library with its SONAME links, the
# command, a CMake package (find_package(Sealwort) -> Sealwort::sealwort)
# with a version file, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(SEALWORT_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Sealwort")

install(TARGETS sealwort EXPORT SealwortTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES "${PROJECT_SOURCE_DIR}/include/sealwort.h" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET sealwort_cli)
  install(TARGETS sealwort_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT SealwortTargets NAMESPACE Sealwort:: DESTINATION "${SEALWORT_CMAKE_DIR}")
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/SealwortConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/SealwortConfig.cmake" INSTALL_DESTINATION "${SEALWORT_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/SealwortConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/SealwortConfig.cmake"
              "${PROJECT_BINARY_DIR}/SealwortConfigVersion.cmake"
        DESTINATION "${SEALWORT_CMAKE_DIR}")

configure_file("${CMAKE_CURRENT_LIST_DIR}/sealwort.pc.in" "${PROJECT_BINARY_DIR}/sealwort.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/sealwort.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
