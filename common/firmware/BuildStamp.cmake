# Writes the build stamps source: cmake -DOUTPUT=<file> -DSOURCE_DIR=<dir> [-DGIT=<git>] -P BuildStamp.cmake
# Honours SOURCE_DATE_EPOCH for reproducible builds.
set(commit "0000000")
if(GIT)
    execute_process(COMMAND "${GIT}" rev-parse --verify HEAD
        WORKING_DIRECTORY "${SOURCE_DIR}"
        RESULT_VARIABLE status OUTPUT_VARIABLE head ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${head}" 0 7 commit)
    endif()
endif()
string(TIMESTAMP date "%m-%d-%Y" UTC)
string(TIMESTAMP time "%H:%M:%SZ" UTC)
file(WRITE "${OUTPUT}" "// Generated on every build; do not edit.
#include \"firmware/BuildStamp.h\"

namespace Zelvorin::Common::BuildStamp {

const char commit[] = \"${commit}\";
const char date[] = \"${date}\";
const char time[] = \"${time}\";

} // namespace Zelvorin::Common::BuildStamp
")
