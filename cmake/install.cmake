# Install rules: the executable, man pages (gzipped) and the documents under share/doc/omnidir,
# laid out by the GNU directory variables. Every rule here and in any subdirectory goes to the
# default component, so a package built by CPack holds all of them.
include(GNUInstallDirs)
find_program(OMNIDIR_GZIP gzip REQUIRED)

# omnidir_install_compressed(SOURCE DESTINATION [NAME]): installs SOURCE gzipped, as NAME.gz
# (default: SOURCE's own file name) in DESTINATION. gzip -9n keeps the original's name and time
# out of the header, so the compressed bytes are the same on every build.
function(omnidir_install_compressed source destination)
  if(ARGC GREATER 2)
    set(name ${ARGV2})
  else()
    get_filename_component(name ${source} NAME)
  endif()
  set(plain ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${OMNIDIR_GZIP} -9nf ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "compress_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${plain}.gz)
  install(FILES ${plain}.gz DESTINATION ${destination})
endfunction()

# omnidir_install_man_page(PAGE): PAGE is NAME.SECTION in roff; it goes to man/manSECTION. The
# page names the version itself, so that `man -l docs/NAME.1` in a clone shows it too: a page
# whose title line names another version than the project's stops the configuring.
function(omnidir_install_man_page page)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  file(STRINGS ${page} title REGEX "^\\.TH " LIMIT_COUNT 1)
  if(NOT title MATCHES "\"omnidir ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "${page}: the title line (.TH) must name \"omnidir ${PROJECT_VERSION}\", "
                        "the project's version, not: ${title}")
  endif()
  get_filename_component(extension ${page} LAST_EXT)
  string(SUBSTRING ${extension} 1 -1 section)
  omnidir_install_compressed(${page} ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# omnidir_install_bash_completion(FILE): FILE is named after its command, and goes where
# bash-completion looks for a command's completion when it is first completed.
function(omnidir_install_bash_completion file)
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endfunction()

# Documents over 4 KiB go gzipped, as a Debian package keeps them.
omnidir_install_compressed(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_INSTALL_DOCDIR})
# The licence as debian/copyright states it, so that this package and the one dpkg-buildpackage
# makes hold the same file.
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
omnidir_install_compressed(${PROJECT_SOURCE_DIR}/debian/changelog ${CMAKE_INSTALL_DOCDIR})
