# Records the code page tables afresh and compares them with the committed
# ones.  -DDUMP= -DEMULATOR= -DCOMMITTED= -DOUTPUT=
execute_process(COMMAND ${EMULATOR} "${DUMP}" "${OUTPUT}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dump_codepages failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${COMMITTED}"
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${COMMITTED} is not what kernel32 gives (${OUTPUT}); "
                      "rebuild it with the target codepage_tables")
endif()
message(STATUS "the committed code page tables are kernel32's")
