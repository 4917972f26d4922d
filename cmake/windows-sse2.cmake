# vireo_sse2.exe: 32-bit Windows on a processor with SSE2.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VIREO_MINGW i686-w64-mingw32)
set(VIREO_MINGW_PACKAGE g++-mingw-w64-i686-posix)
set(VIREO_ARCH sse2 CACHE STRING "x64, sse2 or generic")
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
