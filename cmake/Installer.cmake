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

# NSIS before 3.09 lets the uninstaller's temporary copy be replaced by any
# user while the elevated uninstaller starts it (CVE-2023-37378). Debian fixed
# its 3.08 in the package 3.08-3+deb12u1, which makensis -VERSION cannot tell
# from the unfixed one, so there the package that owns makensis is asked.
execute_process(COMMAND ${QUILLMERE_MAKENSIS} -VERSION
    OUTPUT_VARIABLE quillmere_makensis_version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(REGEX MATCH "^v?([0-9]+)\\.([0-9]+)" quillmere_makensis_release "${quillmere_makensis_version}")
set(quillmere_makensis_fixed FALSE)
if(quillmere_makensis_release AND "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" VERSION_GREATER_EQUAL 3.09)
    set(quillmere_makensis_fixed TRUE)
else()
    find_program(QUILLMERE_DPKG_QUERY dpkg-query)
    find_program(QUILLMERE_DPKG dpkg)
    if(QUILLMERE_DPKG_QUERY AND QUILLMERE_DPKG)
        get_filename_component(quillmere_makensis_file ${QUILLMERE_MAKENSIS} REALPATH)
        execute_process(COMMAND ${QUILLMERE_DPKG_QUERY} -S ${quillmere_makensis_file}
            OUTPUT_VARIABLE quillmere_makensis_owner RESULT_VARIABLE quillmere_owner_result ERROR_QUIET)
        execute_process(COMMAND ${QUILLMERE_DPKG_QUERY} -W -f=\${Version} nsis
            OUTPUT_VARIABLE quillmere_nsis_package OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE quillmere_package_result ERROR_QUIET)
        if(quillmere_owner_result EQUAL 0 AND quillmere_makensis_owner MATCHES "^nsis(:[a-z0-9]+)?: "
           AND quillmere_package_result EQUAL 0 AND quillmere_nsis_package)
            execute_process(COMMAND ${QUILLMERE_DPKG} --compare-versions ${quillmere_nsis_package} ge 3.08-3+deb12u1
                RESULT_VARIABLE quillmere_compare_result)
            if(quillmere_compare_result EQUAL 0)
                set(quillmere_makensis_fixed TRUE)
            endif()
            set(quillmere_makensis_version "${quillmere_makensis_version} (Debian package nsis ${quillmere_nsis_package})")
        endif()
    endif()
endif()
if(NOT quillmere_makensis_fixed)
    message(FATAL_ERROR "${QUILLMERE_MAKENSIS} is NSIS ${quillmere_makensis_version}, whose uninstallers let any user "
        "replace their temporary copy before it runs with administrator rights (CVE-2023-37378). "
        "The setup program needs makensis 3.09 or later, or on Debian the package nsis 3.08-3+deb12u1 or later: "
        "update NSIS, or put a fixed makensis first on the PATH (or in QUILLMERE_MAKENSIS).")
endif()
message(STATUS "makensis: ${quillmere_makensis_version}, with the fix for the uninstaller's temporary copy")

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
