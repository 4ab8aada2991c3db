# Debian ppc64el (64-bit POWER8, little-endian; long double is double-double): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/ppc64el.cmake
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(ORVANTA_TRIPLET powerpc64le-linux-gnu)
set(ORVANTA_QEMU /usr/bin/qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
