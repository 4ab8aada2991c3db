# Debian armel (32-bit ARM EABI, soft-float calling convention, little-endian): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armel.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ORVANTA_TRIPLET arm-linux-gnueabi)
set(ORVANTA_QEMU /usr/bin/qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
