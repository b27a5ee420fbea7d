# The setup program, bin/quillmere-setup.exe: NSIS's makensis packs the built
# programs, the language files and the animation with the installer script
# (assets/installer/quillmere.nsi), which gets the version and the paths from
# here. It installs the 32-bit program, so a 64-bit build makes none, and a
# host without makensis builds everything else (say so, and go on).

if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return()
endif()
find_program(QUILLMERE_MAKENSIS makensis)
if(NOT QUILLMERE_MAKENSIS)
    message(STATUS "makensis not found: the setup program (target installer) is not built")
    return()
endif()

set(quillmere_installer_script ${PROJECT_SOURCE_DIR}/assets/installer/quillmere.nsi)
set(QUILLMERE_SETUP ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/quillmere-setup.exe)
file(TO_NATIVE_PATH ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} quillmere_installer_bin)
file(TO_NATIVE_PATH ${PROJECT_SOURCE_DIR}/assets/quillmere.ico quillmere_installer_icon)
file(TO_NATIVE_PATH ${QUILLMERE_SETUP} quillmere_installer_out)
add_custom_command(OUTPUT ${QUILLMERE_SETUP}
    # -WX: a warning (a missing file, a language string left out) stops the build.
    COMMAND ${QUILLMERE_MAKENSIS} -V2 -WX
        -DQM_VERSION=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
        -DQM_BIN=${quillmere_installer_bin}
        -DQM_ICON=${quillmere_installer_icon}
        -DQM_OUT=${quillmere_installer_out}
        ${quillmere_installer_script}
    DEPENDS ${quillmere_installer_script} ${PROJECT_SOURCE_DIR}/assets/quillmere.ico
        quillmere quillmere-cli quillmere_language_files quillmere_animation
        $<TARGET_FILE:quillmere> $<TARGET_FILE:quillmere-cli> ${quillmere_language_files} ${quillmere_animation_copy}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Making quillmere-setup.exe with makensis"
    VERBATIM)
add_custom_target(installer ALL DEPENDS ${QUILLMERE_SETUP})
