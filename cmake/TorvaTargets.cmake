# torva_add_tests(<target> <library> [sources...]): one test program per library,
# linked against the library it tests; every test case becomes a CTest test that
# runs with a fresh private HOME and XDG folders (see ZIR/TestSupport).
function(torva_add_tests target library)
    if(NOT TORVA_BUILD_TESTS)
        return()
    endif()
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE ${library} TorvaTestSupport GTest::gtest GTest::gmock torva_warnings)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
endfunction()

# torva_add_benchmark(<target> <library> [sources...]): built, never run by the tests.
function(torva_add_benchmark target library)
    if(NOT TORVA_BUILD_BENCHMARKS)
        return()
    endif()
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE ${library} benchmark::benchmark benchmark::benchmark_main torva_warnings)
endfunction()
