# Writes the build stamps source: cmake -DOUTPUT=<file> -DSOURCE_DIR=<dir> [-DGIT=<git>] -P BuildStamp.cmake
# The date and time are SOURCE_DATE_EPOCH's, else the commit's, and the file is only rewritten
# when its text changes, so building an unchanged checkout compiles and links nothing.
set(commit "0000000")
set(epoch "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(GIT)
    execute_process(COMMAND "${GIT}" rev-parse --verify HEAD
        WORKING_DIRECTORY "${SOURCE_DIR}"
        RESULT_VARIABLE status OUTPUT_VARIABLE head ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${head}" 0 7 commit)
        if(NOT epoch)
            execute_process(COMMAND "${GIT}" log -1 --format=%ct HEAD
                WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE committed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(status EQUAL 0 AND committed MATCHES "^[0-9]+$")
                set(epoch "${committed}")
            endif()
        endif()
    endif()
endif()
# string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set; outside a checkout the time is now.
if(epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
string(TIMESTAMP date "%m-%d-%Y" UTC)
string(TIMESTAMP time "%H:%M:%SZ" UTC)
set(text "// Generated on every build; do not edit.
#include \"firmware/BuildStamp.h\"

namespace Zelvorin::Common::BuildStamp {

const char commit[] = \"${commit}\";
const char date[] = \"${date}\";
const char time[] = \"${time}\";

} // namespace Zelvorin::Common::BuildStamp
")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
