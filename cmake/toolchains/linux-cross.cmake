# Shared part of the cross toolchains: Debian's cross compiler for
# ORVANTA_TRIPLET (packages g++-<triplet> and qemu-user), its sysroot in
# /usr/<triplet>, and qemu-user to run the results here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ORVANTA_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANTA_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORVANTA_TRIPLET})

# The target's own libraries and headers come from the sysroot; programs
# run during the build are the host's; header-only and architecture-free
# packages (CLI11) are found in the host's /usr as well.
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests, test discovery and the generator run under user-mode emulation,
# with the dynamic loader and libraries taken from the sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTA_QEMU};-L;/usr/${ORVANTA_TRIPLET})
