# Windows test programs run under Wine in a throwaway prefix inside the build
# folder. A setup test starts the environment (Xvfb when there is no display, a
# persistent wineserver) and a cleanup test stops everything it started.

set(QUILLMERE_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(QUILLMERE_WINE_ENV ${PROJECT_SOURCE_DIR}/scripts/wine-env.sh)

add_test(NAME wine_start COMMAND bash ${QUILLMERE_WINE_ENV} start ${QUILLMERE_WINE_DIR})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 300)
add_test(NAME wine_stop COMMAND bash ${QUILLMERE_WINE_ENV} stop ${QUILLMERE_WINE_DIR})
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine)

# The run ends with a check that the machine is whole: the guard notes the
# places the tests seed before the first test and compares them after the last
# (see tests/support/PrefixGuard_win.cpp); a damaged prefix fails it loudly.
# Windows programs under Wine reach the build folder through the Z: drive.
string(REPLACE "/" "\\" QUILLMERE_WINE_GUARD_NOTE "Z:${QUILLMERE_WINE_DIR}/guard-note.txt")
add_test(NAME wine_guard_record
    COMMAND bash ${QUILLMERE_WINE_ENV} run ${QUILLMERE_WINE_DIR} $<TARGET_FILE:prefix_guard> record ${QUILLMERE_WINE_GUARD_NOTE})
set_tests_properties(wine_guard_record PROPERTIES FIXTURES_SETUP wine_guard FIXTURES_REQUIRED wine LABELS wine TIMEOUT 120)
add_test(NAME wine_guard_check
    COMMAND bash ${QUILLMERE_WINE_ENV} run ${QUILLMERE_WINE_DIR} $<TARGET_FILE:prefix_guard> check ${QUILLMERE_WINE_GUARD_NOTE})
set_tests_properties(wine_guard_check PROPERTIES FIXTURES_CLEANUP wine_guard FIXTURES_REQUIRED wine LABELS wine TIMEOUT 120)

function(quillmere_add_wine_test name target)
    add_test(NAME ${name} COMMAND bash ${QUILLMERE_WINE_ENV} run ${QUILLMERE_WINE_DIR} $<TARGET_FILE:${target}> ${ARGN})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine;wine_guard" LABELS wine TIMEOUT 300)
endfunction()
