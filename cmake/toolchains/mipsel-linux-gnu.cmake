# Cross-compiling for 32-bit little-endian MIPS Linux (Debian's mipsel),
# with Debian's cross compiler (g++-mipsel-linux-gnu), run under qemu-user (qemu-mipsel).
set(OMNIDIR_TARGET_TRIPLE mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(OMNIDIR_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
