# Cross-compiling for 64-bit IBM Z Linux, big-endian (Debian's s390x),
# with Debian's cross compiler (g++-s390x-linux-gnu), run under qemu-user (qemu-s390x).
set(OMNIDIR_TARGET_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(OMNIDIR_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
