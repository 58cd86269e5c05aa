# The folders of src/ form a stack, and an include may only point down it
# (or stay in its own folder): api on top; the families message, aes and
# encoding; the message engine's cipher provider in provider; common at the
# bottom.  The front ends (tools/, sql/, bench/, js/) may include of src/
# only the headers src/InternalInterface.cmake lists.
#   -DSOURCE_DIR=src -DROOT=the tree whose front ends to check
#   -DINTERFACE=src/InternalInterface.cmake
cmake_minimum_required(VERSION 3.22)
set(_rank_api 3)
set(_rank_message 2)
set(_rank_aes 2)
set(_rank_encoding 2)
set(_rank_provider 1)
set(_rank_common 0)
include("${INTERFACE}")
set(wrong "")

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  if(NOT DEFINED _rank_${folder})
    list(APPEND wrong "${file}: the folder ${folder} has no place in the stack")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^#include \"[a-z]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
    if(target STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED _rank_${target} OR NOT _rank_${target} LESS _rank_${folder})
      list(APPEND wrong "${file}: ${line} points up or across")
    endif()
  endforeach()
endforeach()
list(LENGTH files count)

set(front_files "")
foreach(front IN ITEMS tools sql bench js)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${front}/*.h" "${ROOT}/${front}/*.c"
       "${ROOT}/${front}/*.cpp")
  list(APPEND front_files ${found})
endforeach()
foreach(file IN LISTS front_files)
  file(STRINGS "${ROOT}/${file}" includes REGEX "^#include \"[a-z]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" target "${header}")
    if(DEFINED _rank_${target} AND NOT header IN_LIST SEALWORT_INTERNAL_INTERFACE)
      list(APPEND wrong "${file}: ${line} is not in the internal interface (src/InternalInterface.cmake)")
    endif()
  endforeach()
endforeach()
list(LENGTH front_files front_count)

if(wrong)
  list(JOIN wrong "\n  " wrong)
  message(FATAL_ERROR "includes against the layers:\n  ${wrong}")
endif()
message(STATUS "${count} files of src/ include only downwards; ${front_count} of the front ends "
               "include only the internal interface")
