# Windows test programs run under Wine in a throwaway prefix inside the build
# folder. A setup test starts the environment (Xvfb when there is no display, a
# persistent wineserver) and a cleanup test stops everything it started.

set(QUILLMERE_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(QUILLMERE_WINE_ENV ${PROJECT_SOURCE_DIR}/scripts/wine-env.sh)

add_test(NAME wine_start COMMAND bash ${QUILLMERE_WINE_ENV} start ${QUILLMERE_WINE_DIR})
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 300)
add_test(NAME wine_stop COMMAND bash ${QUILLMERE_WINE_ENV} stop ${QUILLMERE_WINE_DIR})
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine)

function(quillmere_add_wine_test name target)
    add_test(NAME ${name} COMMAND bash ${QUILLMERE_WINE_ENV} run ${QUILLMERE_WINE_DIR} $<TARGET_FILE:${target}> ${ARGN})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine LABELS wine TIMEOUT 300)
endfunction()
