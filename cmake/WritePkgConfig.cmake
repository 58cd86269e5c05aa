# Run by `cmake --install`: writes sealwort.pc for the prefix the install
# really goes to (--prefix included; DESTDIR, a staging root, excluded), so
# the file holds the installed folders themselves, whatever the prefix and
# library folder.  -DIN= -DOUT= -DLIBDIR= -DINCLUDEDIR= and the install's
# CMAKE_INSTALL_PREFIX.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(PC_${dir} "${${dir}}")
  else()
    set(PC_${dir} "\${prefix}/${${dir}}")
  endif()
endforeach()
set(PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
configure_file("${IN}" "${OUT}" @ONLY)
