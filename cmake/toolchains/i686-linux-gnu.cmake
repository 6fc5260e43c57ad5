# Cross-compiling for 32-bit x86 Linux (Debian's i386: x87 arithmetic, no SSE2),
# with Debian's cross compiler (g++-i686-linux-gnu), run under qemu-user (qemu-i386).
set(OMNIDIR_TARGET_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(OMNIDIR_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
