# Wine's own trace of advapi32 shows every provider context the DLL
# acquires and releases: none for a load and unload alone, one of each once
# a message call has initialized the library.  Then: the load reads
# nothing back from the DLL's own file.  -DPROGRAM= -DLIBRARY= -DWINE=
# -DWINEPREFIX=
function(count_contexts mode acquired released)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} WINEDEBUG=trace+crypt WINEDLLOVERRIDES=mscoree,mshtml= "${WINE}" "${PROGRAM}" "${LIBRARY}" ${mode}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE trace)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "load_unload ${mode} failed (${rc})")
  endif()
  string(REGEX MATCHALL "trace:crypt:CryptAcquireContextA " a "${trace}")
  string(REGEX MATCHALL "trace:crypt:CryptReleaseContext " r "${trace}")
  list(LENGTH a na)
  list(LENGTH r nr)
  set(${acquired} ${na} PARENT_SCOPE)
  set(${released} ${nr} PARENT_SCOPE)
endfunction()

count_contexts("" a r)
if(NOT a EQUAL 0 OR NOT r EQUAL 0)
  message(FATAL_ERROR "load and unload alone: ${a} contexts acquired, ${r} released; want none")
endif()
count_contexts(call a r)
if(NOT a EQUAL 1 OR NOT r EQUAL 1)
  message(FATAL_ERROR "after one message call: ${a} contexts acquired, ${r} released; want 1 and 1")
endif()
message(STATUS "no context without a call; one acquired and released once after a call")

# Loading runs no self test: nothing opens the DLL's own file to check it
# (the static Crypto++'s entry point did, at every load).
get_filename_component(name "${LIBRARY}" NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} WINEDEBUG=trace+file WINEDLLOVERRIDES=mscoree,mshtml= "${WINE}" "${PROGRAM}" "${LIBRARY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE trace)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "load_unload failed (${rc})")
endif()
string(REGEX MATCHALL "trace:file:CreateFileW L\"[^\"]*${name}\"" opened "${trace}")
if(opened)
  message(FATAL_ERROR "loading ${name} opens its own file: ${opened}")
endif()
message(STATUS "loading and unloading open no file of the DLL's")
