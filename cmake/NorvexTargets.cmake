# One shape for every target of the project.

# lld (or else gold) links the test programs several times faster than the default linker; gold
# cannot take clang's address sanitizer runtime without a warning per symbol.
function(norvex_use_fast_linker)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld NORVEX_HAVE_LLD)
    if(NORVEX_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
        return()
    endif()
    check_linker_flag(CXX -fuse-ld=gold NORVEX_HAVE_GOLD)
    if(NORVEX_HAVE_GOLD)
        add_link_options(-fuse-ld=gold)
    endif()
endfunction()

function(norvex_setup_sanitizers)
    add_compile_options(-Wall -Wextra)
    if(NORVEX_SANITIZE)
        # The build type decides the debug information (the test script asks for line tables only).
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    endif()
endfunction()

# A source spends most of its compile time parsing Qt, gRPC and the generated messages, and the
# test build compiles every inline function they bring again in each unit. With NORVEX_UNITY the
# sources of a folder are compiled NORVEX_UNITY_BATCH at a time as one unit (0: the whole folder),
# so they are parsed and compiled once per batch. File-local names must therefore differ between
# the sources of a folder.
option(NORVEX_UNITY "Compile the sources of a folder in batches (the test and run scripts' builds)" OFF)
set(NORVEX_UNITY_BATCH 8 CACHE STRING "Sources of a folder compiled as one unit (0: all of them)")

# norvex_unity_by_folder(<target> [PATTERN <regex>])
# Groups the target's sources whose file name matches the pattern into batches of one folder each.
function(norvex_unity_by_folder target)
    cmake_parse_arguments(ARG "" "PATTERN" "" ${ARGN})
    if(NOT NORVEX_UNITY)
        return()
    endif()
    if(NOT ARG_PATTERN)
        set(ARG_PATTERN "\\.cpp$")
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(folders "")
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME)
        if(NOT name MATCHES "${ARG_PATTERN}" OR source MATCHES "_autogen|/moc_")
            continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        get_filename_component(folder ${path} DIRECTORY)
        # Generated sources keep units of their own.
        string(FIND "${folder}/" "${PROJECT_BINARY_DIR}/" generated)
        if(generated EQUAL 0)
            continue()
        endif()
        file(RELATIVE_PATH group ${PROJECT_SOURCE_DIR} ${folder})
        string(MAKE_C_IDENTIFIER "${group}" group)
        if(NOT group IN_LIST folders)
            list(APPEND folders ${group})
            set(count_${group} 0)
        endif()
        if(NORVEX_UNITY_BATCH GREATER 0)
            math(EXPR batch "${count_${group}} / ${NORVEX_UNITY_BATCH}")
        else()
            set(batch 0)
        endif()
        math(EXPR count_${group} "${count_${group}} + 1")
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${group}_${batch})
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# norvex_share_internally(<target>)
# The program's own libraries are shared so that the many test programs do not each carry a copy
# of them. They are no interface of ours, so they keep every symbol visible instead of an export macro.
function(norvex_share_internally name)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
endfunction()

# norvex_add_library(<name> SHARED|INTERNAL|STATIC SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A SHARED library hides its symbols and exports through <NAME>_EXPORT from <name>_export.h;
# an INTERNAL one is shared with every symbol visible.
function(norvex_add_library name kind)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(kind STREQUAL "INTERNAL")
        add_library(${name} SHARED ${ARG_SOURCES})
        norvex_share_internally(${name})
    else()
        add_library(${name} ${kind} ${ARG_SOURCES})
    endif()
    string(REPLACE "-" "_" base ${name})
    if(kind STREQUAL "SHARED")
        include(GenerateExportHeader)
        generate_export_header(${name} BASE_NAME ${base}
            EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/export/${base}_export.h)
        target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/export>)
    endif()
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# norvex_moc_test_sources(<target> <source>...)
# A test's class lives in its source, which includes its own .moc. AUTOMOC hands moc every include
# folder of the target, and moc then reads the whole header tree (two seconds per test); the class
# needs none of it, so the test's moc runs on the source alone.
function(norvex_moc_test_sources name)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_moc)
    foreach(source IN LISTS ARGN)
        get_filename_component(base ${source} NAME_WE)
        get_filename_component(path ${source} ABSOLUTE)
        if(path MATCHES "\\.cpp$")
            file(STRINGS ${path} found REGEX "^#include \"${base}\\.moc\"")
            set(output ${dir}/${base}.moc)
        elseif(path MATCHES "\\.h$")
            # A class of the program compiled into the test; its moc output is compiled beside it.
            file(STRINGS ${path} found REGEX "Q_OBJECT|Q_GADGET")
            set(output ${dir}/moc_${base}.cpp)
        else()
            continue()
        endif()
        if(NOT found)
            continue()
        endif()
        add_custom_command(OUTPUT ${output}
            COMMAND Qt6::moc ${path} -o ${output}
            DEPENDS ${path} Qt6::moc
            COMMENT "moc ${source}" VERBATIM)
        target_sources(${name} PRIVATE ${output})
    endforeach()
    target_include_directories(${name} PRIVATE ${dir})
endfunction()

# Every test folder is one program (tst_<folder path>, e.g. tst_client_ui_widgets). CTest still
# knows each test by its own name and runs it alone in its process: `tst_client_ui_widgets
# tst_settingsform` (see tests/support/TestSuite.h). The program without arguments runs all.

# norvex_test_program(<var> [<program>])
# The program the tests of this folder are built into, made at its first use; a folder's CMake
# code gives it what a single test needs (a definition, an include folder, a dependency).
function(norvex_test_program var)
    set(alone "")
    if(ARGC GREATER 1)
        set(alone ${ARGV1})
    endif()
    get_directory_property(program NORVEX_TEST_PROGRAM)
    if(alone)
        set(program ${alone})
    endif()
    if(NOT program OR alone)
        if(NOT program)
            file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
            string(REPLACE "/" "_" path "${path}")
            set(program tst_${path})
        endif()
        add_executable(${program})
        target_link_libraries(${program} PRIVATE norvex-test-main Qt6::Test)
        target_compile_options(${program} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/TestSuite.h)
        set_target_properties(${program} PROPERTIES AUTOMOC OFF)
        # Once the folder has added all its tests (a deferred call reads its arguments only then).
        cmake_language(EVAL CODE "cmake_language(DEFER CALL norvex_unity_by_folder ${program} PATTERN [[^tst_.*[.]cpp$]])")
        if(NOT alone)
            set_directory_properties(PROPERTIES NORVEX_TEST_PROGRAM ${program})
        endif()
    endif()
    set(${var} ${program} PARENT_SCOPE)
endfunction()

# norvex_add_test(<tst_name> [SOURCES ...] [LIBS ...] [ENVIRONMENT ...] [LABELS ...] [TIMEOUT s] [COST s]
#                 [ALONE])
# A QtTest of this folder's program, registered with CTest, run offscreen. ALONE builds it as a
# program of its own, named after it (a test built from a source other tests share). COST, about
# the seconds the test takes, lets CTest start the longest tests first when it has no timings of
# its own yet (a fresh build folder), so they do not finish last, after all the others.
function(norvex_add_test name)
    cmake_parse_arguments(ARG "ALONE" "TIMEOUT;COST" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    if(NOT ARG_SOURCES)
        set(ARG_SOURCES ${name}.cpp)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(ARG_ALONE)
        norvex_test_program(program ${name})
    else()
        norvex_test_program(program)
    endif()
    target_sources(${program} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${program} PRIVATE ${ARG_LIBS})
    norvex_moc_test_sources(${program} ${ARG_SOURCES})
    add_test(NAME ${name} COMMAND ${program} ${name})
    # gRPC's TLS leaves OpenSSL allocations to its own asynchronous shutdown; their stacks end inside
    # libcrypto, so only tests that talk gRPC get the wider suppressions.
    set(suppressions ${PROJECT_SOURCE_DIR}/tests/lsan.supp)
    if(ARG_LIBS MATCHES "norvex-(client-lib|controller-double|proto|test-support)")
        set(suppressions ${PROJECT_SOURCE_DIR}/tests/lsan-grpc.supp)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0;${ARG_ENVIRONMENT}")
    if(ARG_COST)
        set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
endfunction()

# norvex_add_gui_test(<tst_name> [SOURCES ...] [LIBS ...] [ENVIRONMENT ...] [TIMEOUT s] [COST s])
# A test of the client's windows, views, panels, dialogs or models: it links the client library,
# the controller double and the shared test helpers (tests/support). Its source ends in
# NORVEX_ISOLATED_TEST_MAIN(TestClass) when it builds AppData, which listens for beacons.
function(norvex_add_gui_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT;COST" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    set(forward)
    foreach(key SOURCES ENVIRONMENT LABELS TIMEOUT COST)
        if(ARG_${key})
            list(APPEND forward ${key} ${ARG_${key}})
        endif()
    endforeach()
    norvex_add_test(${name} LIBS norvex-test-support ${ARG_LIBS} ${forward})
endfunction()

# norvex_add_benchmark(<bench_name> SOURCES ... [LIBS ...])
function(norvex_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
endfunction()

# norvex_static_grpc(<variable>)
# Sets <variable> to the static archives of gRPC++ and protobuf with everything they need but
# OpenSSL, zlib and the C library's parts, in the order pkg-config gives; empty when any archive
# is missing, and the shared libraries are linked as before.
function(norvex_static_grpc variable)
    set(${variable} "" PARENT_SCOPE)
    find_package(PkgConfig QUIET)
    if(NOT PKG_CONFIG_FOUND)
        return()
    endif()
    pkg_check_modules(NORVEX_GRPC QUIET grpc++ protobuf)
    if(NOT NORVEX_GRPC_FOUND)
        return()
    endif()
    set(paths)
    foreach(name IN LISTS NORVEX_GRPC_STATIC_LIBRARIES)
        if(name MATCHES "^(ssl|crypto|z|dl|rt|m|atomic|pthread)$")
            continue()
        endif()
        find_library(NORVEX_ARCHIVE_${name} NAMES lib${name}.a HINTS ${NORVEX_GRPC_STATIC_LIBRARY_DIRS})
        if(NOT NORVEX_ARCHIVE_${name})
            return()
        endif()
        list(APPEND paths ${NORVEX_ARCHIVE_${name}})
    endforeach()
    list(REMOVE_DUPLICATES paths)
    set(${variable} ${paths} PARENT_SCOPE)
endfunction()

# norvex_check_qcustomplot(<major.minor>)
# The charts derive from the plotting library's graphs and tickers and rely on how it draws and
# buffers, which its releases change: a release line other than the one they were written for
# stops the configure, saying what was found.
function(norvex_check_qcustomplot wanted)
    get_target_property(folders QCustomPlotQt6::QCustomPlotQt6 INTERFACE_INCLUDE_DIRECTORIES)
    set(header "")
    foreach(folder IN LISTS folders)
        if(NOT header AND EXISTS "${folder}/qcustomplot.h")
            set(header "${folder}/qcustomplot.h")
        endif()
    endforeach()
    if(NOT header)
        message(FATAL_ERROR "QCustomPlot: no qcustomplot.h in its include folders (${folders}); "
            "the charts are written for QCustomPlot ${wanted}.x")
    endif()
    file(STRINGS "${header}" line REGEX "^[ \t]*#[ \t]*define[ \t]+QCUSTOMPLOT_VERSION_STR[ \t]")
    string(REGEX MATCH "\"([^\"]*)\"" quoted "${line}")
    set(found "${CMAKE_MATCH_1}")
    if(NOT found)
        message(FATAL_ERROR "QCustomPlot: ${header} gives no version (QCUSTOMPLOT_VERSION_STR); "
            "the charts are written for QCustomPlot ${wanted}.x")
    endif()
    string(REPLACE "." "\\." pattern "${wanted}")
    if(NOT found MATCHES "^${pattern}(\\.|$)")
        message(FATAL_ERROR "QCustomPlot ${found} found (${header}); the charts are written for QCustomPlot "
            "${wanted}.x. Install ${wanted}.x (Debian: libqcustomplot-dev) or point QCustomPlotQt6_DIR at it.")
    endif()
    message(STATUS "QCustomPlot ${found}")
endfunction()
