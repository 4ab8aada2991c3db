# Debian riscv64 (64-bit RISC-V, little-endian): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/riscv64.cmake
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(ORVANTA_TRIPLET riscv64-linux-gnu)
set(ORVANTA_QEMU /usr/bin/qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
