# The settings of a web tree (cmake/web.cmake): WebAssembly by emscripten.
#
# Without threads (vireo.js, vireo.wasm) the engine runs in any page: its
# one thread searches and reads the page's lines alike, so the search gives
# the worker's message queue a turn now and then through Asyncify, which
# lets the C++ stack be set aside while JavaScript runs and taken up again.
# With threads (vireo-mt.js, vireo-mt.wasm, vireo-mt.worker.js) the command
# loop runs in a thread of its own (PROXY_TO_PTHREAD) that waits for the
# page's lines as a native program waits for its standard input; a page
# gets the threads only where it is served cross-origin isolated.
option(VIREO_WEB_THREADS "Build the web engine with threads (vireo-mt.js)" OFF)
if(VIREO_WEB_THREADS)
    set(VIREO_WEB_NAME vireo-mt)
    add_compile_options(-pthread)
    add_link_options(-pthread)
else()
    set(VIREO_WEB_NAME vireo)
endif()

set(VIREO_WEB_DIR ${CMAKE_CURRENT_LIST_DIR}/../web)

# The link options of the engine and what `cmake --install` puts in the
# prefix: the engine's files and its command-line entry for node.
function(vireo_web_install target)
    set(options
        # A module the worker's glue (web/worker.js) and node instantiate.
        -sMODULARIZE=1 -sEXPORT_NAME=Vireo
        -sEXPORTED_RUNTIME_METHODS=ccall,FS
        # The machine's files for the node entry (web/cli.js).
        -lnodefs.js
        # Hash up to 1024 MB: the memory grows as the table is allocated.
        -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
        # The stack the native programs' main thread has.
        -sTOTAL_STACK=8MB
        # quit and the end of input end the program (the worker closes).
        -sEXIT_RUNTIME=1
        "SHELL:--pre-js ${VIREO_WEB_DIR}/engine.js"
        "SHELL:--extern-post-js ${VIREO_WEB_DIR}/worker.js")
    if(VIREO_WEB_THREADS)
        # Thread 0 and four workers are ready at start; more are made when
        # a search first needs them.
        # Memory growth with threads slows JavaScript's reads of the memory,
        # which the engine makes only for its input and output lines.
        list(APPEND options -Wno-pthreads-mem-growth -sPROXY_TO_PTHREAD=1 -sPTHREAD_POOL_SIZE=5
             -sPTHREAD_POOL_SIZE_STRICT=0 -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_web_input,_web_input_end)
    else()
        # The saved frames of the deepest search fit.
        list(APPEND options -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=1048576)
    endif()
    target_link_options(${target} PRIVATE ${options})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                 ${VIREO_WEB_DIR}/engine.js ${VIREO_WEB_DIR}/worker.js)
    set(files $<TARGET_FILE:${target}> $<TARGET_FILE_DIR:${target}>/${target}.wasm)
    if(VIREO_WEB_THREADS)
        list(APPEND files $<TARGET_FILE_DIR:${target}>/${target}.worker.js)
    endif()
    # The node entry beside the engine in the tree too, for the tests.
    set(entry ${CMAKE_CURRENT_BINARY_DIR}/${target}-cli.js)
    add_custom_command(OUTPUT ${entry}
                       COMMAND ${CMAKE_COMMAND} -E copy ${VIREO_WEB_DIR}/cli.js ${entry}
                       DEPENDS ${VIREO_WEB_DIR}/cli.js)
    add_custom_target(${target}_cli ALL DEPENDS ${entry})
    install(FILES ${files} DESTINATION .)
    install(PROGRAMS ${VIREO_WEB_DIR}/cli.js DESTINATION . RENAME ${target}-cli.js)
endfunction()
