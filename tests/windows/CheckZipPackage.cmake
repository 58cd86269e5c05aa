# cpack -G ZIP of the Windows build must hold what a Windows host needs:
# the DLL, its import library for mingw, sealwort.def for MSVC, the header,
# the README with its manual and the licence files.  -DBUILD_DIR= -DWORK_DIR= -DCPACK=
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CPACK}" -G ZIP -B "${WORK_DIR}" WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB zips "${WORK_DIR}/*.zip")
if(NOT rc EQUAL 0 OR NOT zips)
  message(FATAL_ERROR "cpack -G ZIP failed (${rc}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zips} OUTPUT_VARIABLE listing)
foreach(item bin/Sealwort.dll lib/libSealwort.dll.a lib/sealwort.def include/sealwort.h README.md docs/windows.md
             LICENSE THIRD-PARTY-NOTICES)
  if(NOT listing MATCHES "/${item}\n")
    message(FATAL_ERROR "${zips} lacks ${item}:\n${listing}")
  endif()
endforeach()
message(STATUS "${zips} holds the DLL, its import library, sealwort.def, the header and the licences")
