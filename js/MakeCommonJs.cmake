# Writes the CommonJS module (OUTPUT) from the ES module (INPUT), for Node's
# require(): the same code, with its exports gathered into module.exports
# (the limits as the library's header HEADER defines them, since CommonJS
# reads them before the module has loaded), the module's URL from
# __filename, and no top-level await (lines marked "esm-only"): a CommonJS
# caller awaits `ready` itself.
file(READ "${INPUT}" _code)
file(READ "${HEADER}" _header)
string(REGEX MATCHALL "\nexport (function|class|const|let) [A-Za-z_0-9]+" _declarations "${_code}")
set(_names "")
foreach(_declaration IN LISTS _declarations)
  string(REGEX REPLACE "\nexport (function|class|const|let) " "" _name "${_declaration}")
  if(_declaration MATCHES "export let ")
    if(NOT _header MATCHES "\n#define SEALWORT_${_name} ([0-9]+)\n")
      message(FATAL_ERROR "${HEADER} defines no SEALWORT_${_name}")
    endif()
    string(APPEND _names "  ${_name}: ${CMAKE_MATCH_1},\n")
  else()
    string(APPEND _names "  ${_name},\n")
  endif()
endforeach()
string(REGEX REPLACE "\n[^\n]*// esm-only" "" _code "${_code}")
string(REGEX REPLACE "\nexport (function|class|const|let) " "\n\\1 " _code "${_code}")
string(REPLACE "import.meta.url" "require('node:url').pathToFileURL(__filename)" _code "${_code}")
file(WRITE "${OUTPUT}" "'use strict';\n${_code}\nready.catch(() => {});\nmodule.exports = {\n${_names}};\n")
