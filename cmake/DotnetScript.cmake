# For the cmake -P scripts that run dotnet: stops a run that lacks one of
# the -D settings the script names, and keeps dotnet's home, its package
# cache and its first-run notices inside HOME_DIR.
#   sealwort_dotnet_script(SCRIPT NAME...)
function(sealwort_dotnet_script script)
  foreach(_name IN LISTS ARGN)
    if(NOT DEFINED ${_name})
      message(FATAL_ERROR "${script} needs -D${_name}=...")
    endif()
  endforeach()
  set(ENV{DOTNET_CLI_HOME} "${HOME_DIR}")
  set(ENV{NUGET_PACKAGES} "${HOME_DIR}/packages")
  set(ENV{DOTNET_NOLOGO} 1)
  set(ENV{DOTNET_CLI_TELEMETRY_OPTOUT} 1)
  set(ENV{DOTNET_SKIP_FIRST_TIME_EXPERIENCE} 1)
endfunction()
