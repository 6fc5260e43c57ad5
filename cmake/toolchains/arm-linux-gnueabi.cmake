# Cross-compiling for 32-bit ARM Linux, soft-float calling convention (Debian's armel),
# with Debian's cross compiler (g++-arm-linux-gnueabi), run under qemu-user (qemu-arm).
set(OMNIDIR_TARGET_TRIPLE arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(OMNIDIR_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
