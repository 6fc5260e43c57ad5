# Packages built from the install rules: a .deb and a .tar.gz of the same tree, the binaries
# stripped and without their .comment section (lintian asks for both). The traceback prints
# image names and addresses only, never symbols, so stripping changes none of its bytes (the
# package check in .ci/run compares them).
# `cmake --workflow --preset package` configures, builds, tests and packages.
# The package is described once, in debian/control: its binary paragraph gives the .deb built
# here its summary, description, section, priority, maintainer and suggestions.
# A line at a time: a field runs to the next line that does not start with a blank; " ." is an
# empty line of the description. The source paragraph comes first, this binary package's later.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/control control_lines)
set(paragraph source)
set(field "")
foreach(line IN LISTS control_lines)
  if(line MATCHES "^#")
    continue()
  elseif(line MATCHES "^Package: *(.*)$")
    set(paragraph "package_${CMAKE_MATCH_1}")
    set(field "")
  elseif(line MATCHES "^([A-Za-z-]+):(.*)$")
    set(field "control_${paragraph}_${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" ${field})
  elseif(field AND line MATCHES "^ \\.$")
    string(APPEND ${field} "\n")
  elseif(field AND line MATCHES "^ (.*)$")
    string(APPEND ${field} "\n${CMAKE_MATCH_1}")
  endif()
endforeach()
set(binary control_package_${PROJECT_NAME})
foreach(field ${binary}_Description ${binary}_Suggests ${binary}_Depends control_source_Maintainer
        control_source_Section control_source_Priority)
  if(NOT DEFINED ${field})
    message(FATAL_ERROR "debian/control has no ${field} (paragraph_field)")
  endif()
endforeach()
string(FIND "${${binary}_Description}" "\n" end)
string(SUBSTRING "${${binary}_Description}" 0 ${end} summary)
math(EXPR end "${end} + 1")
string(SUBSTRING "${${binary}_Description}" ${end} -1 long)
string(REGEX REPLACE "[\n ]+" " " suggests "${${binary}_Suggests}")
string(STRIP "${suggests}" suggests)
string(REGEX REPLACE ",$" "" suggests "${suggests}")
# The dependencies the shared-library scan cannot see (the drawing library, which omnidir-table
# loads by name): the binary paragraph's Depends without its substitution variables.
set(depends)
string(REPLACE "," ";" depends_list "${${binary}_Depends}")
foreach(dependency IN LISTS depends_list)
  string(STRIP "${dependency}" dependency)
  if(dependency AND NOT dependency MATCHES "^\\$\\{")
    list(APPEND depends "${dependency}")
  endif()
endforeach()
list(JOIN depends ", " depends)
set(maintainer "${control_source_Maintainer}")
set(section "${control_source_Section}")
set(priority "${control_source_Priority}")

set(OMNIDIR_PACKAGE_MAINTAINER "${maintainer}"
    CACHE STRING "Maintainer field of the .deb: name <address>")

set(CPACK_GENERATOR "DEB;TGZ")
# The programs' package only: the library, its development files and the Python module are
# components of their own, packaged by debian/ as libomnidir1, libomnidir-dev and python3-omnidir.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the omnidir authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
set(CPACK_PACKAGE_DESCRIPTION "${long}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_OMNIDIR_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/drop_comment_section.cmake)
set(CPACK_THREADS 0)
# Every time stamp in the packages is the last commit's (see package_time.cmake).
find_package(Git QUIET)
set(CPACK_OMNIDIR_GIT "${GIT_EXECUTABLE}")
set(CPACK_OMNIDIR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OMNIDIR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION ${section})
set(CPACK_DEBIAN_PACKAGE_PRIORITY ${priority})
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "${suggests}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}") # the scan's are added after these
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The architecture is the build machine's, named as dpkg names it (amd64, arm64, ...).
find_program(OMNIDIR_DPKG dpkg)
if(OMNIDIR_DPKG)
  execute_process(COMMAND ${OMNIDIR_DPKG} --print-architecture
                  OUTPUT_VARIABLE OMNIDIR_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(OMNIDIR_DEB_ARCH amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(OMNIDIR_DEB_ARCH arm64)
else()
  set(OMNIDIR_DEB_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${OMNIDIR_DEB_ARCH})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${OMNIDIR_DEB_ARCH})

include(CPack)
