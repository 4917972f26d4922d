# vireo_arm64: 64-bit ARM Linux and Android (AArch64, ARMv8-A), cross-built
# with Debian's AArch64 compiler. The programs are linked statically, so the
# compiler's own libraries for the target are all they need, and a tree's
# tests run them here under QEMU's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
find_program(VIREO_ARM64_CXX aarch64-linux-gnu-g++)
if(NOT VIREO_ARM64_CXX)
    message(FATAL_ERROR "aarch64-linux-gnu-g++ not found: "
                        "apt-get install --no-install-recommends g++-aarch64-linux-gnu")
endif()
set(CMAKE_CXX_COMPILER ${VIREO_ARM64_CXX})
# Libraries and headers for the target come from its own tree, never the
# machine's x86 ones; the programs run at build time are the machine's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Without the emulator the tree builds, but its tests cannot run.
find_program(VIREO_QEMU_AARCH64 qemu-aarch64-static)
if(VIREO_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VIREO_QEMU_AARCH64})
endif()
set(VIREO_ARCH arm64 CACHE STRING "x64, sse2, generic or arm64")
