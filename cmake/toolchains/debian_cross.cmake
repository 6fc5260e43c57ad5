# The part shared by the cross builds with Debian's cross compilers (g++-TRIPLE, which brings
# libc6-dev-ARCH-cross and libstdc++-dev for the target into /usr/TRIPLE): included by the
# toolchain file of each target after it sets OMNIDIR_TARGET_TRIPLE, CMAKE_SYSTEM_PROCESSOR and
# OMNIDIR_QEMU (qemu-user's program for the target). The built programs and tests run under
# qemu-user, with the C and C++ libraries of the cross sysroot. The table tool is built without
# cairo, whose target packages the build machine cannot always install beside its own (Debian's
# archive may hold different versions of the C library for the two): it draws its plots as SVG.
set(CMAKE_SYSTEM_NAME Linux)
set(OMNIDIR_TARGET_SYSROOT /usr/${OMNIDIR_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${OMNIDIR_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${OMNIDIR_TARGET_TRIPLE}-g++)

# Target libraries and headers from the sysroot; programs (python3, the test runners) and
# header-only packages of the host (CLI11) from the host.
set(CMAKE_FIND_ROOT_PATH ${OMNIDIR_TARGET_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(OMNIDIR_TABLE_CAIRO OFF CACHE BOOL "the cross builds draw SVG plots alone")

# The target's loader reads the host's /etc/ld.so.cache, which may name the host's own build of
# the target's libraries (Debian's libc6-i386 in /lib32, say): another C library than the
# loader's, with which a program hangs. The sysroot's libraries come first by the search path.
find_program(OMNIDIR_QEMU_PROGRAM ${OMNIDIR_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${OMNIDIR_QEMU_PROGRAM} -L ${OMNIDIR_TARGET_SYSROOT}
    -E LD_LIBRARY_PATH=${OMNIDIR_TARGET_SYSROOT}/lib)

# The host's GoogleTest is built for the host: the tests build their own from Debian's sources.
set(OMNIDIR_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
