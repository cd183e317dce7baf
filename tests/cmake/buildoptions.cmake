# Configures the project with each combination of the build options that a developer or CI uses
# on its own: the benchmarks without the tests, the simulated controller without the tests, and
# the benchmarks beside the tests. Every target may link only targets, so a library that a
# combination leaves out fails here instead of at the compiler or the linker; and the program the
# combination is for must be among the targets it makes.
# The combinations share one build folder: the first configures it afresh, each later one
# configures it again with the options of every combination taken back to their defaults first,
# so it sees only its own. That spares the compiler's detection and the checks a fresh folder
# runs again, most of a configure's time, which no combination changes.
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch folder> [-DGENERATOR=Ninja] -P buildoptions.cmake
if(NOT SOURCE_DIR OR NOT WORK_DIR)
    message(FATAL_ERROR "SOURCE_DIR and WORK_DIR are needed")
endif()
if(NOT GENERATOR)
    set(GENERATOR Ninja)
endif()

# name|the target it is for|options...
set(combinations
    "bench-alone|bench_suntracker|-DNORVEX_BENCH=ON|-DBUILD_TESTING=OFF"
    "simulator-alone|norvex-controller-double-run|-DNORVEX_CONTROLLER_DOUBLE=ON|-DBUILD_TESTING=OFF"
    "bench-and-tests|bench_suntracker|-DNORVEX_BENCH=ON|-DBUILD_TESTING=ON")

# Every option any combination sets, to be unset before each: "-UNAME" for each "-DNAME=...".
set(unset "")
foreach(combination IN LISTS combinations)
    string(REGEX MATCHALL "-D[A-Za-z0-9_]+=" given "${combination}")
    foreach(option IN LISTS given)
        string(REGEX REPLACE "^-D(.*)=$" "-U\\1" option "${option}")
        list(APPEND unset "${option}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES unset)

set(binary "${WORK_DIR}/shared")
file(REMOVE_RECURSE "${binary}")
set(failed "")
foreach(combination IN LISTS combinations)
    string(REPLACE "|" ";" parts "${combination}")
    list(POP_FRONT parts name target)
    execute_process(
        COMMAND ${CMAKE_COMMAND} ${unset} -S "${SOURCE_DIR}" -B "${binary}" -G "${GENERATOR}"
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_LINK_LIBRARIES_ONLY_TARGETS=ON ${parts}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message("${name} (${parts}) does not configure:\n${errors}")
        list(APPEND failed "${name}")
        # The next combination starts afresh rather than from what this one left half made.
        file(REMOVE_RECURSE "${binary}")
        continue()
    endif()
    # The generator's own list of targets; nothing is built.
    execute_process(
        COMMAND ${CMAKE_COMMAND} --build "${binary}" --target help
        RESULT_VARIABLE result
        OUTPUT_VARIABLE targets
        ERROR_VARIABLE errors)
    if(result EQUAL 0 AND "\n${targets}" MATCHES "[\n ]${target}[:\n]")
        message(STATUS "${name}: configures, with ${target}")
    else()
        message("${name} (${parts}) configures without ${target}:\n${errors}")
        list(APPEND failed "${name}")
    endif()
endforeach()

file(REMOVE_RECURSE "${binary}")
if(failed)
    message(FATAL_ERROR "Option combinations that do not configure as they should: ${failed}")
endif()
