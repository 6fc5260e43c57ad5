# Cross-compiling for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu,
# libc6-dev-arm64-cross). The built programs and tests run under qemu-user: ctest starts each
# through CMAKE_CROSSCOMPILING_EMULATOR, with the target's C library from its sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(OMNIDIR_TARGET_TRIPLE aarch64-linux-gnu)
set(OMNIDIR_TARGET_SYSROOT /usr/${OMNIDIR_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${OMNIDIR_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${OMNIDIR_TARGET_TRIPLE}-g++)

# Target libraries and headers from the sysroot, or from the target's multiarch directories of
# the host (cairo for the table tool: Debian's libcairo2-dev:arm64, found by the target's
# pkg-config); programs (python3, the test runners) and header-only packages of the host (CLI11)
# from the host.
set(CMAKE_FIND_ROOT_PATH ${OMNIDIR_TARGET_SYSROOT} /)
set(PKG_CONFIG_EXECUTABLE ${OMNIDIR_TARGET_TRIPLE}-pkg-config CACHE FILEPATH "the target's pkg-config")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

find_program(OMNIDIR_QEMU qemu-aarch64 qemu-aarch64-static REQUIRED)
# Where the target's libraries of the host's multiarch directories are installed (cairo for the
# table tool brings the target's C library with it), the programs run with those alone: the
# cross sysroot's C library is another build, and a program that loads some of each hangs.
if(EXISTS /lib/ld-linux-aarch64.so.1)
  set(OMNIDIR_EMULATOR_ROOT /)
else()
  set(OMNIDIR_EMULATOR_ROOT ${OMNIDIR_TARGET_SYSROOT})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${OMNIDIR_QEMU} -L ${OMNIDIR_EMULATOR_ROOT})

# The host's GoogleTest is built for the host: the tests build their own from Debian's sources.
set(OMNIDIR_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
