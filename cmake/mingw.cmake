# Shared by the Windows toolchain files: Debian's MinGW-w64 cross compiler
# named by VIREO_MINGW, from the package VIREO_MINGW_PACKAGE, in its posix
# thread model (the standard library's threads, mutexes and condition
# variables need it).
set(CMAKE_SYSTEM_NAME Windows)
find_program(VIREO_MINGW_CXX ${VIREO_MINGW}-g++-posix)
if(NOT VIREO_MINGW_CXX)
    message(FATAL_ERROR "${VIREO_MINGW}-g++-posix not found: "
                        "apt-get install --no-install-recommends ${VIREO_MINGW_PACKAGE}")
endif()
set(CMAKE_CXX_COMPILER ${VIREO_MINGW_CXX})
set(CMAKE_FIND_ROOT_PATH /usr/${VIREO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
