# vireo_x64.exe: 64-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VIREO_MINGW x86_64-w64-mingw32)
set(VIREO_MINGW_PACKAGE g++-mingw-w64-x86-64-posix)
set(VIREO_ARCH x64 CACHE STRING "x64, sse2 or generic")
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
