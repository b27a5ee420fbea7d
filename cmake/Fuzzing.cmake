# libFuzzer targets (clang). Each becomes a test that runs a bounded number of
# inputs from a fixed seed; set QUILLMERE_FUZZ_RUNS for a longer run.

set(QUILLMERE_FUZZ_RUNS 200000 CACHE STRING "Inputs each fuzz test tries")

# quillmere_add_fuzz_target(name source [dictionary])
function(quillmere_add_fuzz_target name source)
    set(dictionary)
    if(ARGC GREATER 2)
        set(dictionary -dict=${CMAKE_CURRENT_SOURCE_DIR}/${ARGV2})
    endif()
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE quillmere_core)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -runs=${QUILLMERE_FUZZ_RUNS} -seed=1 -max_len=4096 ${dictionary})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
