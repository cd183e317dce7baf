# Each layer of the client sees the headers of its own folders and of the layers below it, and no
# others: a header of a layer above is not found, so an include that runs upward does not build.
# Every row preprocesses a header the layer may include (it must be found, or the row proves
# nothing) and one it may not (it must be missing), with the layer's own include folders.
# Then a project of two layers made with the client's own layer function (cmake/NorvexLayers.cmake)
# is built with a header of the lower layer that the upper layer's source includes after what it
# needs, and that the lower layer's source includes or not: it builds when it includes what it
# may, and the build fails when it includes the upper layer's header by its path or by "../", or,
# when no source of its own layer includes it (one inside an #if does not count), leaves out what
# it uses.
#   cmake -DCOMPILER=<c++> -DGENERATOR=<generator> -DCMAKE_DIR=<the project's cmake/>
#       -DWORK_DIR=<scratch folder> -DROWS=<n> -DROW_<i>=<row> -P layers.cmake
# row: layer|its include folders, separated by "!"|a header it sees|a header it must not see
cmake_policy(VERSION 3.25)
if(NOT COMPILER OR NOT GENERATOR OR NOT CMAKE_DIR OR NOT WORK_DIR OR NOT ROWS)
    message(FATAL_ERROR "COMPILER, GENERATOR, CMAKE_DIR, WORK_DIR and ROWS are needed")
endif()
# What GCC and clang say of a header they cannot find, and of a name nothing declared.
function(missing_header_says header out)
    set(${out} "${header}: No such file|'${header}' file not found" PARENT_SCOPE)
endfunction()
set(undeclared_says "was not declared in this scope|use of undeclared identifier")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(failed "")
math(EXPR last "${ROWS} - 1")
foreach(index RANGE ${last})
    string(REPLACE "|" ";" parts "${ROW_${index}}")
    list(POP_FRONT parts layer folders seen unseen)
    string(REPLACE "!" ";" folders "${folders}")
    set(flags -std=c++17 -fPIC -E -o /dev/null)
    foreach(folder IN LISTS folders)
        list(APPEND flags -I${folder})
    endforeach()
    foreach(header IN ITEMS "${seen}" "${unseen}")
        string(MAKE_C_IDENTIFIER "${layer}_${header}" name)
        set(source "${WORK_DIR}/${name}.cpp")
        file(WRITE "${source}" "#include \"${header}\"\n")
        execute_process(COMMAND ${COMPILER} ${flags} "${source}" RESULT_VARIABLE result ERROR_VARIABLE errors)
        missing_header_says("${header}" not_found)
        if(header STREQUAL seen AND NOT result EQUAL 0)
            message("${layer} does not build with its own or a lower layer's ${header}:\n${errors}")
            list(APPEND failed "${layer}")
        elseif(header STREQUAL unseen AND NOT errors MATCHES "${not_found}")
            message("${layer} finds ${header} of a layer above it (${result}):\n${errors}")
            list(APPEND failed "${layer}")
        endif()
    endforeach()
endforeach()

# The two-layer project. name|the lower header's include|NORVEX_CHECK_LAYER_HEADERS|whether the lower
# layer's source includes the header too|what the build gives: "builds", "missing" (the include is
# not found), "undeclared" (a name it uses is not declared), or a text its failure must show (read as a regular
# expression). Without the check the upward include builds: the header is compiled only inside the upper
# layer, which is what the check is for. A header its own layer's source includes is compiled there.
set(projects
    "own layer|lower/Lower.h|ON|no|builds"
    "own layer, through another header|lower/Middle.h|ON|no|builds"
    "upward, unchecked|upper/Upper.h|OFF|no|builds"
    "upward|upper/Upper.h|ON|no|missing"
    "upward by ../|../upper/Upper.h|ON|no|climb out of their folder"
    "what it uses left out|string|ON|no|undeclared"
    "own layer, included by its source|lower/Lower.h|ON|yes|builds"
    "upward, included by its source|upper/Upper.h|ON|yes|missing"
    "upward, included by its source only inside an #if|upper/Upper.h|ON|under #if|missing")
set(project_dir "${WORK_DIR}/project")
file(WRITE "${project_dir}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(layers LANGUAGES CXX)
include(${CMAKE_DIR}/NorvexTargets.cmake)
include(${CMAKE_DIR}/NorvexLayers.cmake)
norvex_client_layer(lower-layer FOLDERS lower)
norvex_client_layer(upper-layer FOLDERS upper LINKS lower-layer)
target_sources(lower-layer PRIVATE lower/Lower.cpp)
target_sources(upper-layer PRIVATE upper/Upper.cpp)
")
file(WRITE "${project_dir}/lower/Lower.h" "#pragma once\nint lower();\n")
file(WRITE "${project_dir}/lower/Middle.h" "#pragma once\n#include \"lower/Lower.h\"\n")
file(WRITE "${project_dir}/upper/Upper.h"
    "#pragma once\n#include \"lower/Lower.h\"\ninline int upper() { return lower() + 1; }\n")
file(WRITE "${project_dir}/upper/Upper.cpp"
    "#include \"upper/Upper.h\"\n#include \"lower/HeaderOnly.h\"\nint twice() { return upper() + headerOnly(); }\n")
foreach(project IN LISTS projects)
    string(REPLACE "|" ";" parts "${project}")
    list(POP_FRONT parts name include check included expected)
    file(WRITE "${project_dir}/lower/HeaderOnly.h"
        "#pragma once\n#include \"${include}\"\ninline int headerOnly() { return lower(); }\n")
    # Under an #if that holds, the source compiles the header, but the check cannot know it does.
    set(lower_source "#include \"lower/Lower.h\"\n")
    if(included STREQUAL "yes")
        string(APPEND lower_source "#include \"lower/HeaderOnly.h\"\n")
    elseif(included STREQUAL "under #if")
        string(APPEND lower_source "#if 1\n#include \"lower/Lower.h\"\n#else\n#include \"lower/HeaderOnly.h\"\n#endif\n")
    endif()
    file(WRITE "${project_dir}/lower/Lower.cpp" "${lower_source}int lower() { return 1; }\n")
    string(MAKE_C_IDENTIFIER "${name}" binary)
    set(binary "${WORK_DIR}/${binary}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S "${project_dir}" -B "${binary}" -G "${GENERATOR}"
            -DCMAKE_CXX_COMPILER=${COMPILER} -DNORVEX_CHECK_LAYER_HEADERS=${check}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message("The two-layer project (${name}) does not configure:\n${output}${errors}")
        list(APPEND failed "${name}")
        continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${binary}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(expected STREQUAL "builds")
        if(NOT result EQUAL 0)
            message("The two-layer project (${name}) does not build:\n${output}${errors}")
            list(APPEND failed "${name}")
        endif()
    elseif(result EQUAL 0)
        message("The two-layer project (${name}) builds, with lower/HeaderOnly.h including ${include}")
        list(APPEND failed "${name}")
    else()
        if(expected STREQUAL "missing")
            missing_header_says("${include}" says)
        elseif(expected STREQUAL "undeclared")
            set(says "${undeclared_says}")
        else()
            set(says "${expected}")
        endif()
        if(NOT "${output}${errors}" MATCHES "${says}")
            message("The two-layer project (${name}) fails otherwise than with \"${expected}\":\n${output}${errors}")
            list(APPEND failed "${name}")
        endif()
    endif()
endforeach()

if(failed)
    message(FATAL_ERROR "Layers that see what they should not, or miss what they should see: ${failed}")
endif()
list(LENGTH projects count)
message(STATUS "${ROWS} layers and ${count} two-layer projects checked")
