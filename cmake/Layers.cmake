# One library per folder, each seeing only the folders it may use.
#
# Sources name headers from the repository root ("system/XString.h"), but the
# repository root is on no include path: each folder has a root of its own in
# the build tree that holds nothing but a link to that folder. A library puts
# its own folder's root on its include path and gets the roots of the folders it
# links with them, so a header of a folder it may not use is simply not found
# and the build stops there.

set(QUILLMERE_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# The include root that shows the folder `folder` of the sources, and only it.
function(quillmere_folder_root folder out_var)
    set(root ${QUILLMERE_INCLUDE_ROOTS}/${folder})
    if(NOT EXISTS ${root}/${folder})
        file(MAKE_DIRECTORY ${root})
        if(CMAKE_HOST_WIN32)
            # A junction needs no rights that a symbolic link would.
            file(TO_NATIVE_PATH ${root}/${folder} link)
            file(TO_NATIVE_PATH ${PROJECT_SOURCE_DIR}/${folder} target)
            execute_process(COMMAND cmd /c mklink /J ${link} ${target} OUTPUT_QUIET RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR "Could not link ${link} to ${target}")
            endif()
        else()
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
        endif()
    endif()
    set(${out_var} ${root} PARENT_SCOPE)
endfunction()

# quillmere_folder_library(target folder [sources...]): a static library of the
# folder's sources that publishes the folder's root; it sees other folders only
# through what it links.
function(quillmere_folder_library target folder)
    quillmere_folder_root(${folder} root)
    add_library(${target} STATIC ${ARGN})
    add_dependencies(${target} quillmere_no_parent_includes)
    target_include_directories(${target} PUBLIC ${root})
    quillmere_target_options(${target})
endfunction()

# Checked at every build, before any library compiles (see the script).
add_custom_target(quillmere_no_parent_includes
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/NoParentIncludes.cmake
    COMMENT "Checking that no source includes a header by a path out of its folder"
    VERBATIM)
