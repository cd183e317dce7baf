# Configures the project against stand-ins of the plotting library that give other versions: a
# release line the charts were not written for, or none at all, stops the configure saying what
# was found; another release of the same line configures.
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch folder> [-DGENERATOR=Ninja] -P plotlibrary.cmake
if(NOT SOURCE_DIR OR NOT WORK_DIR)
    message(FATAL_ERROR "SOURCE_DIR and WORK_DIR are needed")
endif()
if(NOT GENERATOR)
    set(GENERATOR Ninja)
endif()

# name|version line of the header|whether it configures|what the message names
set(cases
    "older|#define QCUSTOMPLOT_VERSION_STR \"2.0.1\"|no|2.0.1"
    "newer|#define QCUSTOMPLOT_VERSION_STR \"3.0.0\"|no|3.0.0"
    "two-digit minor|#define QCUSTOMPLOT_VERSION_STR \"2.10.0\"|no|2.10.0"
    "no version|#define QCUSTOMPLOT_H|no|QCUSTOMPLOT_VERSION_STR"
    "same line|#  define QCUSTOMPLOT_VERSION_STR \"2.1.7\"|yes|QCustomPlot 2.1.7")

set(failed "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 define)
    list(GET parts 2 configures)
    list(GET parts 3 named)
    string(MAKE_C_IDENTIFIER "${name}" folder)
    set(package "${WORK_DIR}/${folder}/package")
    set(binary "${WORK_DIR}/${folder}/build")
    file(REMOVE_RECURSE "${WORK_DIR}/${folder}")
    file(WRITE "${package}/include/qcustomplot.h" "${define}\n")
    file(WRITE "${package}/cmake/QCustomPlotQt6Config.cmake"
        "add_library(QCustomPlotQt6::QCustomPlotQt6 INTERFACE IMPORTED)\n"
        "set_target_properties(QCustomPlotQt6::QCustomPlotQt6 PROPERTIES\n"
        "    INTERFACE_INCLUDE_DIRECTORIES \"\${CMAKE_CURRENT_LIST_DIR}/../include\")\n")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${binary}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
            -DBUILD_TESTING=OFF "-DQCustomPlotQt6_DIR=${package}/cmake"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
    string(REPLACE "\n" " " said "${output} ${errors}")
    string(REGEX REPLACE "[ ]+" " " said "${said}")
    string(FIND "${said}" "${named}" at)
    if(configures STREQUAL "yes")
        set(right FALSE)
        if(result EQUAL 0 AND at GREATER_EQUAL 0)
            set(right TRUE)
        endif()
    else()
        set(right FALSE)
        string(FIND "${said}" "written for QCustomPlot 2.1.x" reason)
        if(NOT result EQUAL 0 AND at GREATER_EQUAL 0 AND reason GREATER_EQUAL 0)
            set(right TRUE)
        endif()
    endif()
    if(right)
        message(STATUS "${name}: as it should (configures: ${configures})")
        file(REMOVE_RECURSE "${WORK_DIR}/${folder}")
    else()
        message("${name}: expected configures=${configures}, naming \"${named}\"; got ${result}:\n${errors}")
        list(APPEND failed "${name}")
    endif()
endforeach()

if(failed)
    message(FATAL_ERROR "Plotting library versions not met as they should be: ${failed}")
endif()
