# Sourced by the scripts whose builds clang compiles.
# A build folder that another compiler configured is configured afresh: CMake would drop its cache
# on the change of compiler and, with it, the options the script gives.
forget_other_compiler() {
    local cache="$1/CMakeCache.txt"
    if [[ -f $cache ]] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$cache"; then
        rm -rf "$cache" "$1/CMakeFiles"
    fi
}
