# Shared part of the cross toolchains: Debian's cross compiler for
# ORVANTA_TRIPLET (packages g++-<triplet> and qemu-user), its sysroot in
# /usr/<triplet>, and qemu-user to run the results here. ORVANTA_CROSS_LIBS
# names the folder where `scripts/setup cross-ARCH` unpacked the target's
# MPFR and GMP (a usr/ tree as the packages lay it out).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ORVANTA_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANTA_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORVANTA_TRIPLET})

# The target's own libraries and headers come from the sysroot; programs
# run during the build are the host's; header-only and architecture-free
# packages (CLI11) are found in the host's /usr as well.
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTA_TRIPLET} ${ORVANTA_CROSS_LIBS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANTA_CROSS_LIBS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests, test discovery and the generator run under user-mode emulation,
# with the dynamic loader taken from the sysroot. The library path of the
# emulated program alone names MPFR and GMP in ORVANTA_CROSS_LIBS (MPFR
# finds GMP there too, which a run path would not give it) and then the
# sysroot's C library: without it the loader would go by this machine's
# library cache, which names the target's multiarch libraries when some
# are installed, of another build than the sysroot's loader.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTA_QEMU};-L;/usr/${ORVANTA_TRIPLET})
set(orvanta_library_path /usr/${ORVANTA_TRIPLET}/lib)
if(ORVANTA_CROSS_LIBS)
  set(orvanta_library_path ${ORVANTA_CROSS_LIBS}/usr/lib/${ORVANTA_TRIPLET}:${orvanta_library_path})
endif()
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${orvanta_library_path})
