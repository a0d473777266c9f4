# Configures the project afresh in BUILD_DIR with OPTIONS, and fails unless
# every file of the source tree that configuring reads with file(READ) is
# among the inputs of configuring that CMake's file API lists: a build after
# an edit to such a file must configure again.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${BUILD_DIR})
file(MAKE_DIRECTORY ${BUILD_DIR}/.cmake/api/v1/query)
file(TOUCH ${BUILD_DIR}/.cmake/api/v1/query/cmakeFiles-v1)
set(trace ${BUILD_DIR}/trace.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR} ${OPTIONS} -Wno-dev
        --trace-expand --trace-redirect=${trace}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB reply ${BUILD_DIR}/.cmake/api/v1/reply/cmakeFiles-v1-*.json)
file(READ ${reply} reply)
string(JSON count LENGTH "${reply}" inputs)
math(EXPR last "${count} - 1")
set(inputs "")
foreach(index RANGE ${last})
    string(JSON input GET "${reply}" inputs ${index} path)
    cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY ${SOURCE_DIR})
    list(APPEND inputs ${input})
endforeach()

# Each traced line: <list file>(<line>):  <command>(<expanded arguments> )
file(STRINGS ${trace} reads REGEX "^[^ ]+\\([0-9]+\\):  file\\(READ ")
set(missing "")
foreach(read IN LISTS reads)
    string(REGEX REPLACE "^[^ ]+\\([0-9]+\\):  file\\(READ ([^ ]+) .*" "\\1" file "${read}")
    cmake_path(IS_PREFIX SOURCE_DIR ${file} in_source)
    cmake_path(IS_PREFIX BUILD_DIR ${file} made)
    if(in_source AND NOT made AND NOT file IN_LIST inputs)
        list(APPEND missing ${file})
    endif()
endforeach()
if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "configuring reads, but does not depend on:\n  ${missing}")
endif()
