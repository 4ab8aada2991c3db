# Debian s390x (IBM Z, big-endian): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ORVANTA_TRIPLET s390x-linux-gnu)
set(ORVANTA_QEMU /usr/bin/qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
