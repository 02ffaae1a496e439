option(QUARROW_ONLY_THREADED_TESTS "Register only the tests labelled threads" OFF)
add_custom_target(threaded_tests)

# quarrow_add_test(<name> LABEL <unit|integration|e2e|ui> [EXTRA_LABELS threads] [TIMEOUT s]
#                  [SERIAL] SOURCES ... [LIBS ...])
# One GoogleTest executable; each test case becomes a CTest test with the label and a time bound.
# SERIAL runs each case with no other test beside it (for cases that drive a program by real
# input and watch it against a slowed download, where a loaded machine changes the outcome).
function(quarrow_add_test name)
    cmake_parse_arguments(T "SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBS;EXTRA_LABELS" ${ARGN})
    if(NOT T_LABEL)
        message(FATAL_ERROR "quarrow_add_test(${name}): LABEL is required")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE quarrow_test_support quarrow_warnings ${T_LIBS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    # Tests that exercise engine threads are also run under ThreadSanitizer (target threaded_tests).
    if("threads" IN_LIST T_EXTRA_LABELS)
        add_dependencies(threaded_tests ${name})
    elseif(QUARROW_ONLY_THREADED_TESTS)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${T_TIMEOUT})
    # gtest_discover_tests flattens list-valued PROPERTIES (several labels, several variables),
    # so those are set by a script that ctest runs after discovery.
    set(properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    set(serial "")
    if(T_SERIAL)
        set(serial " RUN_SERIAL TRUE")
    endif()
    file(WRITE ${properties} "if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABEL};${T_EXTRA_LABELS}\"
      ENVIRONMENT \"QUARROW_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QUARROW_SOURCE_DIR=${CMAKE_SOURCE_DIR}\"${serial})
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()

# quarrow_add_fuzzer(<name> SOURCES ... [LIBS ...] CORPUS <dir> [SECONDS n])
# A libFuzzer target, run for a bounded time as a CTest test labelled fuzz. Built only with QUARROW_FUZZ.
function(quarrow_add_fuzzer name)
    cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT QUARROW_FUZZ)
        return()
    endif()
    if(NOT F_SECONDS)
        set(F_SECONDS 30)
    endif()
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE quarrow_warnings ${F_LIBS})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     $<TARGET_FILE:${name}> -max_total_time=${F_SECONDS} -timeout=10
                     -rss_limit_mb=2048 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
                     ${work} ${F_CORPUS})
    math(EXPR bound "${F_SECONDS} * 3 + 60")
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${bound})
    file(MAKE_DIRECTORY ${work})
endfunction()
