# Flags every target of the project shares.

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

if(MINGW)
    # The executables need no DLL beside them: the C++ runtime and winpthread go in.
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(MSVC)
    add_compile_options(/utf-8 /EHsc)
    # The manifest is a resource of its own.
    add_link_options(/MANIFEST:NO)
endif()

if(QUILLMERE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Program targets keep to what Windows XP offers; newer functions are looked up
# at run time. Tests may ask for more.
function(quillmere_target_options target)
    if(WIN32)
        target_compile_definitions(${target} PRIVATE _WIN32_WINNT=0x0501 WINVER=0x0501)
    endif()
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    endif()
endfunction()

# wWinMain / wmain as the entry point.
function(quillmere_unicode_entry target)
    if(MINGW)
        target_link_options(${target} PRIVATE -municode)
    endif()
endfunction()
