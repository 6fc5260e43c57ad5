# Packages built from the install rules: a .deb and a .tar.gz of the same tree, the binaries
# stripped and without their .comment section (lintian asks for both). The traceback prints image names and addresses only, never symbols, so stripping
# changes none of its bytes (the package check in .ci/run compares them).
# `cmake --workflow --preset package` configures, builds, tests and packages.
set(OMNIDIR_PACKAGE_MAINTAINER "omnidir authors <maintainers@omnidir.invalid>"
    CACHE STRING "Maintainer field of the .deb: name <address>")

set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the omnidir authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "directivity of an omnidirectional antenna pattern")
set(CPACK_PACKAGE_DESCRIPTION
    "A console calculator for antenna engineers: from the beamwidth of an\n"
    "omnidirectional (conical-beam) pattern and the pointing angle of its\n"
    "beam, both in degrees, it prints an estimate of the pattern's\n"
    "directivity in dB. On request it keeps a log of every pair and result\n"
    "in a text file. Its console output, log lines, diagnostics and exit\n"
    "statuses are fixed, byte for byte, so scripts and old logs keep working.\n"
    "A companion tool, omnidir-table, computes the same estimate for many\n"
    "pairs at once (sweeps, files of measured pairs) and writes CSV, TSV,\n"
    "aligned tables, JSON or an SVG plot, with the same digits as the dialog.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_OMNIDIR_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/drop_comment_section.cmake)
set(CPACK_THREADS 0)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OMNIDIR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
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
