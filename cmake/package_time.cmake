# Read by cpack before it builds each package: unless the environment sets SOURCE_DATE_EPOCH
# already, it is the date of the source's last commit, or, outside a git checkout, the date of
# the changelog's latest entry. CPack stamps the files and the archives with it, so two builds
# of one commit give the same bytes wherever their trees are.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "")
  if(CPACK_OMNIDIR_GIT)
    execute_process(COMMAND ${CPACK_OMNIDIR_GIT} -C ${CPACK_OMNIDIR_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE failed)
    if(failed)
      set(epoch "")
    endif()
  endif()
  if(NOT epoch)
    execute_process(COMMAND dpkg-parsechangelog -l ${CPACK_OMNIDIR_SOURCE_DIR}/debian/changelog
                            -S Timestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  else()
    message(WARNING "No commit or changelog date for SOURCE_DATE_EPOCH: the packages carry "
                    "this run's time stamps")
  endif()
endif()
