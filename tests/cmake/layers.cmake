# Each layer of the client sees the headers of its own folders and of the layers below it, and no
# others: a header of a layer above is not found, so an include that runs upward does not build.
# Every row preprocesses a header the layer may include (it must be found, or the row proves
# nothing) and one it may not (it must be missing), with the layer's own include folders.
#   cmake -DCOMPILER=<c++> -DWORK_DIR=<scratch folder> -DROWS=<n> -DROW_<i>=<row> -P layers.cmake
# row: layer|its include folders, separated by "!"|a header it sees|a header it must not see
if(NOT COMPILER OR NOT WORK_DIR OR NOT ROWS)
    message(FATAL_ERROR "COMPILER, WORK_DIR and ROWS are needed")
endif()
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
        if(header STREQUAL seen AND NOT result EQUAL 0)
            message("${layer} does not build with its own or a lower layer's ${header}:\n${errors}")
            list(APPEND failed "${layer}")
        elseif(header STREQUAL unseen AND NOT errors MATCHES "${header}: No such file")
            message("${layer} finds ${header} of a layer above it (${result}):\n${errors}")
            list(APPEND failed "${layer}")
        endif()
    endforeach()
endforeach()

if(failed)
    message(FATAL_ERROR "Layers that see what they should not, or miss what they should see: ${failed}")
endif()
message(STATUS "${ROWS} layers checked")
