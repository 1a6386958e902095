# zazav_install_man_page(PAGE): installs the manual page PAGE (a path, section 1) compressed, as
# Debian ships manual pages: gzip -9n, so that the bytes do not depend on when they were built.
find_program(ZAZAV_GZIP gzip REQUIRED)
function(zazav_install_man_page page)
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${ZAZAV_GZIP} -9n -c ${page} > ${compressed}
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${name}")
  add_custom_target(man_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
