# vireo_add_e2e_cases(PREFIX SCRIPT ENVIRONMENT...): every end-to-end case
# that tests/e2e/cases.py lists (those of every script in tests/e2e, or
# those that SCRIPT loads when it is not empty) becomes a test named
# PREFIX.<case>, run alone by unittest with the ENVIRONMENT given (NAME=VALUE
# entries, generator expressions allowed). The cases are listed whenever
# ctest reads the tests, so that a new case runs without a new configuration.
# Python finds the library of the tools and the tests (tools/vireolib) and
# SCRIPT's folder through PYTHONPATH, set here and nowhere in the scripts.

# vireo_find_python(): Python 3 for the end-to-end tests (Python3_Interpreter_FOUND);
# without it they are left out, with a message, or the configuration stops
# when the tests are required.
macro(vireo_find_python)
    find_package(Python3 COMPONENTS Interpreter QUIET)
    if(NOT Python3_Interpreter_FOUND)
        if(VIREO_REQUIRE_TESTS)
            message(FATAL_ERROR "No Python 3 interpreter: the end-to-end tests cannot run")
        endif()
        message(STATUS "No Python 3 interpreter: the end-to-end tests are not run")
    endif()
endmacro()

set(VIREO_E2E_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/e2e_cases.cmake.in)
set(VIREO_E2E_DIR ${CMAKE_CURRENT_LIST_DIR}/e2e)
get_filename_component(VIREO_PYTHON_LIBRARY ${CMAKE_CURRENT_LIST_DIR}/../tools ABSOLUTE)

function(vireo_add_e2e_cases VIREO_E2E_PREFIX VIREO_E2E_SCRIPT)
    set(VIREO_E2E_PYTHONPATH ${VIREO_PYTHON_LIBRARY})
    if(VIREO_E2E_SCRIPT)
        get_filename_component(folder ${VIREO_E2E_SCRIPT} DIRECTORY)
        set(VIREO_E2E_PYTHONPATH ${folder}:${VIREO_E2E_PYTHONPATH})
    endif()
    set(VIREO_E2E_ENVIRONMENT PYTHONPATH=${VIREO_E2E_PYTHONPATH} ${ARGN})
    set(cases ${CMAKE_CURRENT_BINARY_DIR}/${VIREO_E2E_PREFIX}_cases.cmake)
    configure_file(${VIREO_E2E_TEMPLATE} ${cases}.in @ONLY)
    file(GENERATE OUTPUT ${cases} INPUT ${cases}.in)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${cases})
endfunction()
