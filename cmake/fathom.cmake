# Fathom, the Syzygy tablebase prober, compiled from Debian's source package
# for every program the build makes: the same code, with the library's own
# locking (Debian's binary is built without it, and is a shared library of
# one architecture only), statically linked. The library locks only while a
# table is first opened; one lock of the engine's own around every probe
# instead halved the speed of 8 and 16 threads in 5-man positions. The source is fetched and
# checked once per checkout into build/fathom by tools/fathom_source.sh, or
# taken from VIREO_FATHOM_SOURCE (a folder holding tbprobe.c, for example
# the src folder that `apt-get source fathom` unpacks).
#
# vireo_fathom(NAME OPTION...) defines the static library NAME, compiled
# with the toolchain of the tree and the extra compile options given (an
# architecture's); linking it brings the library's header.

set(VIREO_FATHOM_SOURCE "" CACHE PATH "Fathom's source folder; empty to fetch it into build/fathom")

if(VIREO_FATHOM_SOURCE)
    set(VIREO_FATHOM_DIR "${VIREO_FATHOM_SOURCE}")
else()
    set(VIREO_FATHOM_DIR "${CMAKE_SOURCE_DIR}/build/fathom/src")
    execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/tools/fathom_source.sh"
                            "${CMAKE_SOURCE_DIR}/build/fathom"
                    RESULT_VARIABLE vireo_fathom_status)
    if(NOT vireo_fathom_status EQUAL 0)
        message(FATAL_ERROR "Fathom's source could not be fetched (tools/fathom_source.sh, which "
                            "needs apt-get and a Debian archive); give its folder in "
                            "-DVIREO_FATHOM_SOURCE=... instead")
    endif()
endif()
if(NOT EXISTS "${VIREO_FATHOM_DIR}/tbprobe.c")
    message(FATAL_ERROR "No tbprobe.c in ${VIREO_FATHOM_DIR}")
endif()
# Compiled as C++ like the engine, which gives it the standard library's
# mutex and atomics on every system.
set_source_files_properties("${VIREO_FATHOM_DIR}/tbprobe.c" PROPERTIES LANGUAGE CXX)

function(vireo_fathom name)
    if(TARGET ${name})
        return()
    endif()
    add_library(${name} STATIC "${VIREO_FATHOM_DIR}/tbprobe.c")
    # Its header before any installed copy (Debian's libfathom-dev).
    target_include_directories(${name} SYSTEM PUBLIC "${VIREO_FATHOM_DIR}")
    # Not our code: its warnings are not ours to mend. The helpers it
    # offers besides probing are left out.
    target_compile_options(${name} PRIVATE -w ${ARGN})
    target_compile_definitions(${name} PRIVATE TB_NO_HELPER_API)
    # Before C++17: the library's `using namespace std` would otherwise
    # make std::byte collide with the Windows headers' byte.
    set_target_properties(${name} PROPERTIES CXX_STANDARD 14)
    # It reads the tables' words where they lie, unaligned: well defined on
    # every processor the programs are for, not by the language.
    if(VIREO_SANITIZE MATCHES "undefined")
        target_compile_options(${name} PRIVATE -fno-sanitize=alignment)
    endif()
    # Its byte-order header knows no WebAssembly; emscripten's C library is
    # a Linux one, and WebAssembly is little-endian.
    if(EMSCRIPTEN)
        target_compile_definitions(${name} PRIVATE __linux__)
    endif()
    find_package(Threads REQUIRED)
    target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()
