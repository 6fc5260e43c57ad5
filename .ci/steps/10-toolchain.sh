# Installs the tool chain from Debian's packages: the compilers, CMake and Ninja, the libraries,
# the checkers, the cross compilers of Debian's release architectures and qemu-user, and the
# 64-bit ARM cairo beside the host's.
# Needs: root or sudo, and Debian's package archive.
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
    cmake ninja-build make g++ clang clang-format libclang-rt-14-dev libgtest-dev libbenchmark-dev \
    python3 python3-mpmath strace procps ca-certificates dpkg-dev debhelper lintian man-db \
    groff-base file rlwrap libcli11-dev libcairo2-dev pkg-config librsvg2-bin libxml2-utils \
    poppler-utils bash-completion libmpfr-dev git g++-aarch64-linux-gnu libc6-dev-arm64-cross \
    qemu-user googletest python3-dev python3-numpy pybind11-dev python3-pytest dh-python \
    g++-i686-linux-gnu g++-arm-linux-gnueabi g++-arm-linux-gnueabihf g++-mips64el-linux-gnuabi64 \
    g++-mipsel-linux-gnu g++-powerpc64le-linux-gnu g++-s390x-linux-gnu devscripts
# The table tool's cairo for the 64-bit ARM cross build: the target's own packages, installed
# beside the host's (with them the target's C library, which the emulated programs then use).
$SUDO dpkg --add-architecture arm64
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends libcairo2-dev:arm64 libstdc++6:arm64
