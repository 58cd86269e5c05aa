# Writes the browser build of the ES module (OUTPUT) from the module (INPUT):
# the same code without its lines marked "node-only", so that a bundler
# building for a browser meets no node: import.
file(READ "${INPUT}" _code)
string(REGEX REPLACE "\n[^\n]*// node-only" "" _code "${_code}")
if(_code MATCHES "import\\('node:|from 'node:")
  message(FATAL_ERROR "${INPUT} imports a node: module outside a line marked node-only")
endif()
file(WRITE "${OUTPUT}" "${_code}")
