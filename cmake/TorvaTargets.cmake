# Stress tests that run many rounds and renders of whole songs: under the
# sanitizers on a busy machine they need more than the usual limit, and their
# round counts and lengths are the point.
set(TORVA_LONG_TESTS
    "WholeState.ManyInstancesAndProcessesKeepTheirOwnState"
    "AudioBlock.TenThousandVariedBlocksNeitherAllocateNorLock"
    "SequencerRender.EveryStepSoundsOnItsOwnSampleAtEveryResolutionTempoAndBlockSize"
    "VoiceRender.StartsStealsCutsAndEndsAllocateNothingAtAnyBlockSize"
    "VoiceRender.EditsMidNoteSoundAsWithEveryStageWorkedThroughItsBus"
    "GrooveRender.EveryBlockSizeRendersThePinnedSamples"
    "DemoRender.TheSongRendersTheSameTwiceAudibleUnclippedAndAsLongAsTheSong"
    "MuteSolo.EditorReadsBesideTheAudioThread"
    "StepSequencerTest.EditsWhilePlayingAreHeardAndShownAsByAFreshSequencer"
    "SteadyBlock.RendersAsTheSubBlockWalksDo")

# Test suites that need an X server: their names begin with XServer.
set(TORVA_X_TESTS "XServer*")

# torva_add_tests(<target> <library> [sources...]): one test program per library,
# linked against the library it tests; every test case becomes a CTest test that
# runs with a fresh private HOME and XDG folders (see ZIR/TestSupport).
function(torva_add_tests target library)
    if(NOT TORVA_BUILD_TESTS)
        return()
    endif()
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE ${library} TorvaTestSupport TorvaAllocationCounter GTest::gtest GTest::gmock
        torva_warnings)
    list(JOIN TORVA_LONG_TESTS ":" long_tests)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_FILTER "-${long_tests}:${TORVA_X_TESTS}" PROPERTIES TIMEOUT 300)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_FILTER "${long_tests}" PROPERTIES TIMEOUT 1200)
    # Tests on a display start an Xvfb of their own and carry the label X.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_FILTER "${TORVA_X_TESTS}" PROPERTIES TIMEOUT 300 LABELS X)
endfunction()

# torva_add_benchmark(<target> <library> [sources...]): built, never run by the
# tests; linked with the tests' allocation counter (no test framework).
function(torva_add_benchmark target library)
    if(NOT TORVA_BUILD_BENCHMARKS)
        return()
    endif()
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE ${library} TorvaAllocationCounter benchmark::benchmark
        benchmark::benchmark_main torva_warnings)
endfunction()

# torva_add_library(<name> SOURCES <globs...> [INCLUDE <dirs...>] [LINK <libs...>]
#                   [PRIVATE_LINK <libs...>]):
# one static library of our own from the sources its globs find, with its one
# test program (tests/*.cpp) and its benchmark program (benchmarks/*.cpp).
function(torva_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDE;LINK;PRIVATE_LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCES})
    if(NOT sources)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    if(NOT ARG_INCLUDE)
        set(ARG_INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    endif()
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK} torva_warnings)

    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
        torva_add_tests(${name}Tests ${name} ${tests})
    endif()
    file(GLOB benchmarks CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/*.cpp)
    if(benchmarks)
        torva_add_benchmark(${name}Benchmarks ${name} ${benchmarks})
    endif()
endfunction()

# Bundles ship stripped in the optimised builds; the sanitizers and Debug keep
# their debug information in place.
if(TORVA_SPLIT_DEBUG AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(TORVA_BUNDLE_SPLIT_DEBUG ON)
else()
    set(TORVA_BUNDLE_SPLIT_DEBUG OFF)
endif()

# torva_add_bundle(<target> DIRECTORY <bundle> EXPORTS <version script>
#                  [OUTPUT_NAME <name>] [PLIST <Info.plist.in>] [SOURCES <files...>]
#                  [LINK <libs...>] [WHOLE_LAST <archive>] [UNDEFINED <symbols...>]):
# a loadable module at <bundle>/Contents/x86_64-linux/<name>.so. Only what the
# version script names is exported and the module's own symbols bind to
# themselves, so two modules built from this tree never share state in one
# host. WHOLE_LAST goes in whole and last on the link line, so its static
# initialisers run after every other object's; UNDEFINED pulls symbols from
# archives that come earlier on the line. libstdc++ stays shared: the tests'
# allocation counter sees the module.
function(torva_add_bundle target)
    cmake_parse_arguments(ARG "" "DIRECTORY;EXPORTS;OUTPUT_NAME;PLIST;WHOLE_LAST"
        "SOURCES;LINK;UNDEFINED" ${ARGN})
    if(NOT ARG_OUTPUT_NAME)
        set(ARG_OUTPUT_NAME ${target})
    endif()
    add_library(${target} MODULE ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE torva_warnings ${ARG_LINK} Threads::Threads ${CMAKE_DL_LIBS})
    if(ARG_WHOLE_LAST)
        target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ARG_WHOLE_LAST}>")
    endif()
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${ARG_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${ARG_DIRECTORY}/Contents/x86_64-linux
        LINK_DEPENDS ${ARG_EXPORTS})
    foreach(symbol IN LISTS ARG_UNDEFINED)
        target_link_options(${target} PRIVATE "LINKER:--undefined=${symbol}")
    endforeach()
    target_link_options(${target} PRIVATE "LINKER:--version-script=${ARG_EXPORTS}" "LINKER:-Bsymbolic")
    # Clang leaves a sanitizer runtime to the program that loads the module.
    if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize"))
        target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
    if(ARG_PLIST)
        configure_file(${ARG_PLIST} ${ARG_DIRECTORY}/Contents/Info.plist @ONLY)
    endif()
    # A host's scanner maps the whole binary on every scan, debug sections
    # and all: the bundle keeps its code and symbol table, the debug
    # information goes to build/debug/<target>.so.debug, found by gdb and perf
    # through the debug link (gdb: set debug-file-directory, or add-symbol-file).
    if(TORVA_BUNDLE_SPLIT_DEBUG)
        set(debug_file ${CMAKE_BINARY_DIR}/debug/${target}.so.debug)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debug
            COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
            COMMAND ${CMAKE_OBJCOPY} --strip-debug --remove-section=.gnu_debuglink
                --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
            VERBATIM)
    endif()
endfunction()

# torva_add_fuzzer(<target> <library> [sources...]): a libFuzzer target of a
# file reader, built by the fuzz preset only and never run by the tests. The
# preset instruments every library for coverage and the sanitizers; the
# target adds libFuzzer's main and the shared input helper (FuzzInput.h).
function(torva_add_fuzzer target library)
    if(NOT TORVA_BUILD_FUZZERS)
        return()
    endif()
    add_executable(${target} ${ARGN})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/ZIR/TestSupport)
    target_link_libraries(${target} PRIVATE ${library} torva_warnings)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()

# Programs the build runs to make its content start the toolkit, whose fonts
# bring up fontconfig; under the leak checker they take the tests' suppressions
# of what that library keeps.
set(TORVA_GENERATOR_ENV "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
