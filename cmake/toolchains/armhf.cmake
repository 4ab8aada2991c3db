# Debian armhf (32-bit ARMv7 EABI, hard-float, little-endian): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ORVANTA_TRIPLET arm-linux-gnueabihf)
set(ORVANTA_QEMU /usr/bin/qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
