# Cross-compiling for 32-bit ARM Linux with hardware floating point (Debian's armhf),
# with Debian's cross compiler (g++-arm-linux-gnueabihf), run under qemu-user (qemu-arm).
set(OMNIDIR_TARGET_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(OMNIDIR_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
