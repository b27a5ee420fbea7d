# libFuzzer targets (clang). In the test run each target replays the fixed
# corpus kept in tests/fuzz/corpus/<target> (every input that ever found a
# fault among them), so the verdict never depends on the machine or the run.
# Long random runs are scripts/fuzz.sh's job, outside the tests.

# quillmere_add_fuzz_target(name source [dictionary])
function(quillmere_add_fuzz_target name source)
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE quillmere_core)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
    # -runs=0: run every input of the corpus once, mutate nothing.
    add_test(NAME ${name} COMMAND ${name} -runs=0 ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
