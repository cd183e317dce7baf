# The client's layers: one shared library each, linking only the layers below it.

# With NORVEX_CHECK_LAYER_HEADERS (on in the test build) every header of a layer is compiled with
# that layer's include folders and what it links, and no include of a layer's files may climb out
# of its folder ("../"). A header that a source of its own layer includes is compiled so already;
# one that none includes would otherwise be compiled only inside the layers above, where an
# include that runs upward would be found, and is compiled alone, as a unit of its own.
option(NORVEX_CHECK_LAYER_HEADERS "Compile every header of a client layer in its own layer (the test build)" ${BUILD_TESTING})

# norvex_client_layer(<name> FOLDERS <folder>... [LINKS <target>...])
# A layer's sources include their headers by their path under the calling folder ("app/AppData.h"),
# but no layer has that folder among its include folders: it sees a folder of links of its own
# (<build>/layers/<name>/) that holds only its own folders, and through its links those of the
# layers below. An include that runs upward finds no file and does not build.
function(norvex_client_layer name)
    cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS" ${ARGN})
    add_library(${name} SHARED)
    norvex_share_internally(${name})
    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    foreach(folder IN LISTS ARG_FOLDERS)
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    if(NORVEX_CHECK_LAYER_HEADERS)
        norvex_check_layer_headers(${name} FOLDERS ${ARG_FOLDERS})
    endif()
endfunction()

# norvex_layer_view(<target> <layer>)
# The check target's compile settings: the layer's own, then the usage requirements of what the
# layer links.
function(norvex_layer_view target layer)
    norvex_share_internally(${target})
    set_target_properties(${target} PROPERTIES
        AUTOMOC OFF AUTORCC OFF AUTOUIC OFF UNITY_BUILD OFF
        INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>"
        COMPILE_DEFINITIONS "$<TARGET_PROPERTY:${layer},COMPILE_DEFINITIONS>"
        COMPILE_OPTIONS "$<TARGET_PROPERTY:${layer},COMPILE_OPTIONS>")
    target_link_libraries(${target} PRIVATE "$<TARGET_PROPERTY:${layer},LINK_LIBRARIES>")
endfunction()

# norvex_check_layer_headers(<layer> FOLDERS <folder>...)
# An object library <layer>-headers, built with the layer: one unit per header of the folders,
# compiled with the layer's view (norvex_layer_view), which includes that header alone when no
# source of the layer includes it, and is empty otherwise; and the refusal of an include with "../"
# in the folders' files (LayerHeaders.cmake writes the units and scans). Headers are picked up by
# name, like the sources.
function(norvex_check_layer_headers layer)
    cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
    set(work ${PROJECT_BINARY_DIR}/layers/${layer}-headers)
    set(headers "")
    set(files "")
    set(units "")
    foreach(folder IN LISTS ARG_FOLDERS)
        file(GLOB found CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND headers ${found})
        list(APPEND files ${sources})
        foreach(header IN LISTS found)
            list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${header})
            string(REGEX REPLACE "\\.h$" ".cpp" unit ${work}/units/${header})
            list(APPEND units ${unit})
        endforeach()
    endforeach()
    string(REPLACE ";" "\n" list "${headers}")
    file(CONFIGURE OUTPUT ${work}/headers.txt CONTENT "${list}\n" @ONLY)
    string(REPLACE ";" "\n" list "${files}")
    file(CONFIGURE OUTPUT ${work}/files.txt CONTENT "${list}\n" @ONLY)
    set(stamp ${work}/headers.stamp)
    add_custom_command(OUTPUT ${stamp} ${units}
        COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DHEADERS=${work}/headers.txt
            -DFILES=${work}/files.txt -DUNITS=${work}/units -DSTAMP=${stamp}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayerHeaders.cmake
        DEPENDS ${files} ${work}/headers.txt ${work}/files.txt
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayerHeaders.cmake
        COMMENT "Headers of ${layer} that no source of it includes, each alone" VERBATIM)
    add_library(${layer}-headers OBJECT ${units} ${stamp})
    norvex_layer_view(${layer}-headers ${layer})
endfunction()
