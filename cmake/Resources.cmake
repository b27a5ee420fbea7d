# Resource scripts with the version information (and, for GUI programs, the
# application manifest), and the pictures of assets/pictures.rc.

set(QUILLMERE_PICTURES_RC ${PROJECT_SOURCE_DIR}/assets/pictures.rc)
file(GLOB quillmere_picture_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/pictures/*.bmp)

# A resource script that includes assets/pictures.rc, directly or by #include:
# the resource compiler finds ui/PictureIds.h and the bitmaps from the
# repository's root, and the script is compiled again when a picture changes
# (the compiler reports headers it reads, not bitmaps). Source properties hold
# in the folder that calls this.
function(quillmere_picture_resources rc_file)
    set_source_files_properties(${rc_file} PROPERTIES
        INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
        OBJECT_DEPENDS "${QUILLMERE_PICTURES_RC};${PROJECT_SOURCE_DIR}/ui/PictureIds.h;${quillmere_picture_files}")
endfunction()

# quillmere_resource_file(out_var internal_name description manifest [PICTURES])
# PICTURES builds the pictures in too (the window program needs them; the
# console program does not).
function(quillmere_resource_file out_var internal_name description manifest)
    cmake_parse_arguments(PARSE_ARGV 4 arg "PICTURES" "" "")
    if(arg_PICTURES AND NOT manifest)
        message(FATAL_ERROR "quillmere_resource_file: PICTURES goes with a manifest (assets/quillmere.rc.in)")
    endif()
    set(QUILLMERE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
    set(QUILLMERE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
    set(QUILLMERE_VERSION ${PROJECT_VERSION})
    set(QUILLMERE_INTERNAL_NAME ${internal_name})
    set(QUILLMERE_FILE_DESCRIPTION ${description})
    set(QUILLMERE_MANIFEST ${manifest})
    set(QUILLMERE_ICON ${PROJECT_SOURCE_DIR}/assets/quillmere.ico)
    set(QUILLMERE_VERSION_RC ${CMAKE_CURRENT_BINARY_DIR}/${internal_name}_version.rc)
    if(arg_PICTURES)
        set(QUILLMERE_PICTURES_INCLUDE "#include \"${QUILLMERE_PICTURES_RC}\"")
    else()
        set(QUILLMERE_PICTURES_INCLUDE "")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/assets/version.rc.in ${QUILLMERE_VERSION_RC} @ONLY)
    if(manifest)
        set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${internal_name}.rc)
        configure_file(${PROJECT_SOURCE_DIR}/assets/quillmere.rc.in ${rc_file} @ONLY)
    else()
        set(rc_file ${QUILLMERE_VERSION_RC})
    endif()
    if(arg_PICTURES)
        quillmere_picture_resources(${rc_file})
    endif()
    set(${out_var} ${rc_file} PARENT_SCOPE)
endfunction()
