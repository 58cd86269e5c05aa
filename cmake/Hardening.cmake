# What Debian's dpkg-buildflags give every package (with hardening=+all),
# for every optimised build of the library, the command, the extensions and
# what links them: stack protector, fortified libc calls, stack clash
# protection, full RELRO and immediate binding, and position-independent
# executables.  Sanitizer builds, debug builds, Windows and WebAssembly go
# without.
set(SEALWORT_HARDENED OFF)
if(SEALWORT_HARDENING AND NOT WIN32 AND NOT EMSCRIPTEN AND NOT SEALWORT_SANITIZE
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(SEALWORT_HARDENED ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection
                      -Wformat -Werror=format-security -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
