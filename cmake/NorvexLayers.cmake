# The client's layers: one shared library each, linking only the layers below it.

# With NORVEX_CHECK_LAYER_HEADERS (on in the test build) every header of a layer is compiled alone,
# as a unit of its own, with that layer's include folders and what it links, and no include of a
# layer's files may climb out of its folder ("../"). A header that no source of its own layer
# includes first is otherwise compiled only inside the layers above, where an include that runs
# upward would be found.
option(NORVEX_CHECK_LAYER_HEADERS "Compile every header of a client layer alone (the test build)" ${BUILD_TESTING})

# norvex_client_layer(<name> FOLDERS <folder>... [LINKS <target>...] [COMMON <header>...])
# A layer's sources include their headers by their path under the calling folder ("app/AppData.h"),
# but no layer has that folder among its include folders: it sees a folder of links of its own
# (<build>/layers/<name>/) that holds only its own folders, and through its links those of the
# layers below. An include that runs upward finds no file and does not build. COMMON names headers
# many of the layer's headers include (by the name they are included by), precompiled once for the
# checks of those that include them, the costliest first; it changes no check's result.
function(norvex_client_layer name)
    cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS;COMMON" ${ARGN})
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
        norvex_check_layer_headers(${name} FOLDERS ${ARG_FOLDERS} COMMON ${ARG_COMMON})
    endif()
endfunction()

# norvex_layer_view(<target> <layer> [<folder>])
# The check target's compile settings: the layer's own (after <folder>, when given), then the usage
# requirements of what the layer links.
function(norvex_layer_view target layer)
    if(ARGN)
        set(ARGN "${ARGN};")
    endif()
    norvex_share_internally(${target})
    set_target_properties(${target} PROPERTIES
        AUTOMOC OFF AUTORCC OFF AUTOUIC OFF UNITY_BUILD OFF
        INCLUDE_DIRECTORIES "${ARGN}$<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>"
        COMPILE_DEFINITIONS "$<TARGET_PROPERTY:${layer},COMPILE_DEFINITIONS>"
        COMPILE_OPTIONS "$<TARGET_PROPERTY:${layer},COMPILE_OPTIONS>")
    target_link_libraries(${target} PRIVATE "$<TARGET_PROPERTY:${layer},LINK_LIBRARIES>")
endfunction()

# norvex_check_layer_headers(<layer> FOLDERS <folder>... [COMMON <header>...])
# An object library <layer>-headers, built with the layer: one unit per header of the folders, which
# includes that header alone, compiled with the layer's view (norvex_layer_view); and the refusal of
# an include with "../" in the folders' files (LayerHeaders.cmake writes the units and scans).
# Headers are picked up by name, like the sources.
function(norvex_check_layer_headers layer)
    cmake_parse_arguments(ARG "" "" "FOLDERS;COMMON" ${ARGN})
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
    # Each common header is precompiled with the units' flags, from a file of its own that includes
    # it. Beside the precompiled form, first in the units' include folders, stands a file of the
    # header's name that includes the header itself, for the includes of it that follow.
    set(pch_dir ${work}/common)
    set(first "")
    set(pchs "")
    foreach(common IN LISTS ARG_COMMON)
        set(first ${pch_dir})
        string(MAKE_C_IDENTIFIER "${common}" id)
        set(source ${work}/common-source/${common}.h)
        file(CONFIGURE OUTPUT ${source} CONTENT "#include <${common}>\n" @ONLY)
        file(CONFIGURE OUTPUT ${pch_dir}/${common} CONTENT "#include_next <${common}>\n" @ONLY)
        add_library(${layer}-${id} OBJECT ${source})
        set_source_files_properties(${source} TARGET_DIRECTORY ${layer}-${id}
            PROPERTIES LANGUAGE CXX COMPILE_OPTIONS "-x;c++-header")
        norvex_layer_view(${layer}-${id} ${layer})
        set(pch ${pch_dir}/${common}.gch)
        add_custom_command(OUTPUT ${pch}
            COMMAND ${CMAKE_COMMAND} -E rm -f ${pch}
            COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_OBJECTS:${layer}-${id}> ${pch}
            DEPENDS $<TARGET_OBJECTS:${layer}-${id}>
            COMMENT "${common} precompiled for the headers of ${layer}" VERBATIM)
        list(APPEND pchs ${pch})
    endforeach()
    string(REPLACE ";" "|" common "${ARG_COMMON}")
    # Which common header a unit starts with follows what the headers include, the lower layers' too.
    get_property(lower GLOBAL PROPERTY NORVEX_LAYER_HEADERS)
    set(own_headers ${headers})
    list(TRANSFORM own_headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_property(GLOBAL APPEND PROPERTY NORVEX_LAYER_HEADERS ${own_headers})
    set(stamp ${work}/headers.stamp)
    add_custom_command(OUTPUT ${stamp} ${units}
        COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DHEADERS=${work}/headers.txt
            -DFILES=${work}/files.txt -DUNITS=${work}/units "-DCOMMON=${common}" -DSTAMP=${stamp}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayerHeaders.cmake
        DEPENDS ${files} ${lower} ${work}/headers.txt ${work}/files.txt
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayerHeaders.cmake
        COMMENT "Headers of ${layer}, each alone" VERBATIM)
    add_library(${layer}-headers OBJECT ${units} ${stamp})
    norvex_layer_view(${layer}-headers ${layer} ${first})
    target_compile_options(${layer}-headers PRIVATE -Winvalid-pch -fpch-preprocess)
    if(pchs)
        set_source_files_properties(${units} TARGET_DIRECTORY ${layer}-headers PROPERTIES OBJECT_DEPENDS "${pchs}")
    endif()
endfunction()
