# RapidJSON, header only. A cross build must not search the build machine's
# /usr/include as a whole, so it gets a folder that holds only rapidjson/.

find_path(QUILLMERE_RAPIDJSON_DIR rapidjson/document.h NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUILLMERE_RAPIDJSON_DIR)
    message(FATAL_ERROR "RapidJSON not found: install rapidjson-dev (scripts/setup.sh) or set QUILLMERE_RAPIDJSON_DIR")
endif()
if(CMAKE_CROSSCOMPILING AND QUILLMERE_RAPIDJSON_DIR STREQUAL "/usr/include")
    set(quillmere_rapidjson_only ${CMAKE_BINARY_DIR}/rapidjson-include)
    file(MAKE_DIRECTORY ${quillmere_rapidjson_only})
    file(CREATE_LINK ${QUILLMERE_RAPIDJSON_DIR}/rapidjson ${quillmere_rapidjson_only}/rapidjson SYMBOLIC)
    set(QUILLMERE_RAPIDJSON_INCLUDE ${quillmere_rapidjson_only})
else()
    set(QUILLMERE_RAPIDJSON_INCLUDE ${QUILLMERE_RAPIDJSON_DIR})
endif()
add_library(quillmere_rapidjson INTERFACE)
target_include_directories(quillmere_rapidjson SYSTEM INTERFACE ${QUILLMERE_RAPIDJSON_INCLUDE})

# RapidJSON 1.1's internal stack adds offsets to a null pointer before its first
# allocation: harmless, but UndefinedBehaviorSanitizer stops on it. Files that
# parse JSON leave out that one check.
function(quillmere_uses_rapidjson)
    if(QUILLMERE_SANITIZE)
        set_source_files_properties(${ARGN} DIRECTORY ${PROJECT_SOURCE_DIR}
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=pointer-overflow)
    endif()
endfunction()
