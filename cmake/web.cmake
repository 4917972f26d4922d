# The engine for web pages: WebAssembly built with Debian's emscripten
# (package emscripten). VIREO_WEB_THREADS=ON gives the build with threads
# (vireo-mt.js, for pages served cross-origin isolated), OFF the one that
# runs in any page (vireo.js). The tree's settings are in cmake/web_build.cmake.
find_file(VIREO_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
          PATHS /usr/share/emscripten/cmake/Modules/Platform
                /usr/lib/emscripten/cmake/Modules/Platform
          NO_DEFAULT_PATH)
if(NOT VIREO_EMSCRIPTEN_TOOLCHAIN)
    message(FATAL_ERROR "emscripten's CMake toolchain not found: "
                        "apt-get install --no-install-recommends emscripten")
endif()
include(${VIREO_EMSCRIPTEN_TOOLCHAIN})
set(VIREO_ARCH wasm CACHE STRING "x64, sse2, generic, arm64 or wasm")
