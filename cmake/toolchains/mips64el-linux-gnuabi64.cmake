# Cross-compiling for 64-bit little-endian MIPS Linux (Debian's mips64el),
# with Debian's cross compiler (g++-mips64el-linux-gnuabi64), run under qemu-user (qemu-mips64el).
set(OMNIDIR_TARGET_TRIPLE mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(OMNIDIR_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
