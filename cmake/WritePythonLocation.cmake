# Run by `cmake --install`: tells the installed Python module where the
# library it loads was installed (for the prefix the install really goes
# to).  -DOUT= -DLIBDIR= -DSONAME= and the install's CMAKE_INSTALL_PREFIX.
if(IS_ABSOLUTE "${LIBDIR}")
  set(library "${LIBDIR}/${SONAME}")
else()
  set(library "${CMAKE_INSTALL_PREFIX}/${LIBDIR}/${SONAME}")
endif()
file(WRITE "${OUT}" "# Written when the module was installed.\nLIBRARY = \"${library}\"\n")
