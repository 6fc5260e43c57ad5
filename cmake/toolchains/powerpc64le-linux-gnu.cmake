# Cross-compiling for 64-bit little-endian POWER Linux (Debian's ppc64el),
# with Debian's cross compiler (g++-powerpc64le-linux-gnu), run under qemu-user (qemu-ppc64le).
set(OMNIDIR_TARGET_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(OMNIDIR_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
