# Run as a script (cmake -DSOURCE_DIR=... -P NoParentIncludes.cmake) at every
# build. The include roots keep each folder to the folders it may use, but a
# quoted include is first looked for beside the including file, so a name that
# climbs out of its folder ("../app/Unit1_win.h") would get past them. No
# source may name a header that way.

set(folders system catalogue reports lang ui app cli)
set(offenders)
foreach(folder ${folders})
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source ${sources})
        file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
        if(lines)
            file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
            list(APPEND offenders "${name}: ${lines}")
        endif()
    endforeach()
endforeach()
if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "Headers must be named from their folder (\"ui/Foo.h\"), never by climbing out of one:\n  ${text}")
endif()
