# Fails unless every function of the module definition file DEF returns
# from LIBRARY with a plain ret: under __cdecl the caller removes the
# arguments, where __stdcall's "ret $N" would remove them twice.  The
# functions are found through the export table, so a stripped DLL serves.
file(STRINGS "${DEF}" def_lines REGEX "^[ \t]+Sealwort_[A-Za-z0-9_]+ @[0-9]+")
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE headers RESULTS_VARIABLE rc1)
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${LIBRARY}"
                OUTPUT_VARIABLE dump RESULTS_VARIABLE rc2)
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()
string(REGEX MATCH "ImageBase[\t ]+([0-9a-fA-F]+)" _ "${headers}")
set(base "0x${CMAKE_MATCH_1}")
string(REGEX MATCH "Ordinal [Bb]ase[\t ]+([0-9]+)" _ "${headers}")
set(ordinal_base "${CMAKE_MATCH_1}")
set(checked 0)
foreach(line IN LISTS def_lines)
  string(REGEX MATCH "(Sealwort_[A-Za-z0-9_]+) @([0-9]+)" _ "${line}")
  set(name "${CMAKE_MATCH_1}")
  math(EXPR index "${CMAKE_MATCH_2} - ${ordinal_base}")
  # "[   0] +base[   1] 1cb0 Export RVA"
  if(NOT headers MATCHES "\\[ *${index}\\] \\+base\\[ *[0-9]+\\] ([0-9a-fA-F]+) Export RVA")
    message(FATAL_ERROR "${name} is not in the export table of ${LIBRARY}")
  endif()
  math(EXPR address "${base} + 0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x0*" "" address "${address}")
  string(TOLOWER "${address}" address)
  # "615c1cb0:\t..." in 32-bit code, "   3500d20f0:\t..." in 64-bit code.
  string(FIND "${dump}" "${address}:\t" start)
  if(start LESS 0)
    message(FATAL_ERROR "${name} (at ${address}) is not in the disassembly of ${LIBRARY}")
  endif()
  # Its code up to its first return.
  string(SUBSTRING "${dump}" ${start} 20000 body)
  string(REGEX MATCH "\t(ret[^\n]*)\n" ret "${body}")
  if(NOT ret)
    message(FATAL_ERROR "${name} has no return in its disassembly")
  endif()
  if(CMAKE_MATCH_1 MATCHES "ret +\\$")
    message(FATAL_ERROR "${name} removes its own arguments (${CMAKE_MATCH_1}): not __cdecl")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
message(STATUS "${checked} exports return with a plain ret")
