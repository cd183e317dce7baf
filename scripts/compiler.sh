# Sourced by the build scripts: the compiler is the one CC and CXX name, clang when they are unset.
build_cc=${CC:-clang}
build_cxx=${CXX:-clang++}

# A build folder that another compiler configured is configured afresh: CMake would drop its cache
# on the change of compiler and, with it, the options the script gives.
forget_other_compiler() {
    local cache="$1/CMakeCache.txt" lang cached wanted
    [[ -f $cache ]] || return 0
    for lang in C CXX; do
        cached=$(sed -n "s/^CMAKE_${lang}_COMPILER:[A-Z]*=//p" "$cache")
        if [[ $lang == C ]]; then wanted=$build_cc; else wanted=$build_cxx; fi
        wanted=$(command -v "$wanted" || echo "$wanted")
        if [[ -z $cached || $(readlink -f "$cached") != $(readlink -f "$wanted") ]]; then
            rm -rf "$cache" "$1/CMakeFiles"
            return 0
        fi
    done
}
