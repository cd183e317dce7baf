# The units that compile a layer's headers alone, written afresh at every build that changes a
# file of the layer, and the refusal of an include with "../" in its
# path: it reaches past the folders of links a layer sees, so a layer above would be found.
#   cmake -DROOT=<folder the includes' paths start at> -DHEADERS=<list file: the layer's headers>
#       -DFILES=<list file: the layer's files> -DUNITS=<folder> -DSTAMP=<file> -P LayerHeaders.cmake
# A header that a source of its own layer includes, directly or through the layer's headers, is
# compiled there already, with the same include folders, where an include that runs upward finds
# no file: its unit stays empty. Only an include outside every #if counts, as only that one is
# sure to be compiled. Every other header's unit is its include alone.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT HEADERS OR NOT FILES OR NOT UNITS OR NOT STAMP)
    message(FATAL_ERROR "ROOT, HEADERS, FILES, UNITS and STAMP are needed")
endif()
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

file(STRINGS "${HEADERS}" headers)

# The layer's headers its sources compile: includes outside any #if, followed through the layer's
# own headers (a lower layer's cannot include one of this layer's).
set(directive "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|else|endif|include)")
set(reached "")
set(pending "")
foreach(path IN LISTS paths)
    if(path MATCHES "\\.cpp$")
        list(APPEND pending "${path}")
    endif()
endforeach()
while(pending)
    list(POP_FRONT pending current)
    file(STRINGS "${current}" lines REGEX "${directive}")
    set(depth 0)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "${directive}" word "${line}")
        set(word "${CMAKE_MATCH_1}")
        if(word MATCHES "^if")
            math(EXPR depth "${depth} + 1")
        elseif(word STREQUAL "endif")
            math(EXPR depth "${depth} - 1")
        elseif(word STREQUAL "include" AND depth EQUAL 0 AND line MATCHES "${include_line}")
            set(next "${CMAKE_MATCH_1}")
            if(next IN_LIST headers AND NOT next IN_LIST reached)
                list(APPEND reached "${next}")
                list(APPEND pending "${ROOT}/${next}")
            endif()
        endif()
    endforeach()
endwhile()

foreach(header IN LISTS headers)
    set(text "#include \"${header}\"\n")
    if(header IN_LIST reached)
        set(text "// ${header}: compiled with the sources of its layer, which include it.\n")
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
