# The units that compile each header of a layer alone, written afresh at every build that changes a
# file of the layer or a header of a layer below, and the refusal of an include with "../" in its
# path: it reaches past the folders of links a layer sees, so a layer above would be found.
#   cmake -DROOT=<folder the includes' paths start at> -DHEADERS=<list file: the layer's headers>
#       -DFILES=<list file: the layer's files> -DUNITS=<folder> [-DCOMMON=<header>|<header>...]
#       -DSTAMP=<file> -P LayerHeaders.cmake
# A unit is the header's include alone. When the header includes one of COMMON itself (directly or
# through its headers under ROOT), the first such is included before it, so that its precompiled
# form is read instead of parsing it again: the header then sees nothing it would not see alone.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT HEADERS OR NOT FILES OR NOT UNITS OR NOT STAMP)
    message(FATAL_ERROR "ROOT, HEADERS, FILES, UNITS and STAMP are needed")
endif()
string(REPLACE "|" ";" COMMON "${COMMON}")
set(include_line "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")

file(STRINGS "${FILES}" paths)
set(found "")
foreach(path IN LISTS paths)
    file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        string(APPEND found "\n  ${path}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "Includes that climb out of their folder; include by the path from the layer's root "
        "(\"app/AppData.h\") instead:${found}")
endif()

# What <header> includes, directly or through the headers under ROOT it includes: their names as
# written ("services/ClientStub.h", "QWidget").
function(included_by header result)
    set(seen "")
    set(pending "${header}")
    while(pending)
        list(POP_FRONT pending current)
        string(MAKE_C_IDENTIFIER "${current}" id)
        if(NOT DEFINED direct_${id})
            set(direct "")
            file(STRINGS "${ROOT}/${current}" lines REGEX "${include_line}")
            foreach(line IN LISTS lines)
                string(REGEX MATCH "${include_line}" line "${line}")
                list(APPEND direct "${CMAKE_MATCH_1}")
            endforeach()
            set(direct_${id} "${direct}" PARENT_SCOPE)
            set(direct_${id} "${direct}")
        endif()
        foreach(next IN LISTS direct_${id})
            if(NOT next IN_LIST seen)
                list(APPEND seen "${next}")
                if(EXISTS "${ROOT}/${next}")
                    list(APPEND pending "${next}")
                endif()
            endif()
        endforeach()
    endwhile()
    set(${result} "${seen}" PARENT_SCOPE)
endfunction()

file(STRINGS "${HEADERS}" headers)
foreach(header IN LISTS headers)
    set(text "#include \"${header}\"\n")
    if(COMMON)
        included_by("${header}" included)
        foreach(common IN LISTS COMMON)
            if(NOT common STREQUAL header AND common IN_LIST included)
                set(text "#include <${common}>\n${text}")
                break()
            endif()
        endforeach()
    endif()
    string(REGEX REPLACE "\\.h$" ".cpp" unit "${UNITS}/${header}")
    set(old "")
    if(EXISTS "${unit}")
        file(READ "${unit}" old)
    endif()
    # Rewritten only when it changes: the units of unchanged headers are not compiled again.
    if(NOT old STREQUAL text)
        file(WRITE "${unit}" "${text}")
    endif()
endforeach()
file(TOUCH "${STAMP}")
