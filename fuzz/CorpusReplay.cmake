# norvex_add_corpus_replay(<fuzz target> [WIDGETS] LIBS ...)
# A QtTest, tst_fuzz_<target>, that runs the target's entry function over fuzz/corpus/<target>/
# in the normal (gcc, sanitizer) test build; WIDGETS runs it in a QApplication.
set(NORVEX_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(norvex_add_corpus_replay target)
    cmake_parse_arguments(ARG "WIDGETS" "" "LIBS" ${ARGN})
    set(name tst_fuzz_${target})
    norvex_add_test(${name}
        SOURCES ${NORVEX_FUZZ_DIR}/corpus_replay.cpp ${NORVEX_FUZZ_DIR}/${target}.cpp
        LIBS ${ARG_LIBS} ALONE)
    target_include_directories(${name} PRIVATE ${NORVEX_FUZZ_DIR})
    target_compile_definitions(${name} PRIVATE FUZZ_CORPUS_DIR="${NORVEX_FUZZ_DIR}/corpus/${target}")
    if(ARG_WIDGETS)
        target_compile_definitions(${name} PRIVATE FUZZ_WIDGETS)
    endif()
endfunction()
