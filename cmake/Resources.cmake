# Resource scripts with the version information (and, for GUI programs, the
# application manifest).

function(quillmere_resource_file out_var internal_name description manifest)
    set(QUILLMERE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
    set(QUILLMERE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
    set(QUILLMERE_VERSION ${PROJECT_VERSION})
    set(QUILLMERE_INTERNAL_NAME ${internal_name})
    set(QUILLMERE_FILE_DESCRIPTION ${description})
    set(QUILLMERE_MANIFEST ${manifest})
    set(QUILLMERE_VERSION_RC ${CMAKE_CURRENT_BINARY_DIR}/${internal_name}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/assets/version.rc.in ${QUILLMERE_VERSION_RC} @ONLY)
    if(manifest)
        configure_file(${PROJECT_SOURCE_DIR}/assets/quillmere.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${internal_name}.rc @ONLY)
        set(${out_var} ${CMAKE_CURRENT_BINARY_DIR}/${internal_name}.rc PARENT_SCOPE)
    else()
        set(${out_var} ${QUILLMERE_VERSION_RC} PARENT_SCOPE)
    endif()
endfunction()
