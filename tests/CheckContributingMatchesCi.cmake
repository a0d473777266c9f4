# Fails when CONTRIBUTING.md's table of checks lists other commands, or another
# order, than .ci/run runs, or when its table of package sets differs from
# what tools/packages installs. So the page cannot drift from CI.
#
# cmake -D SOURCE_DIR=<project> -P CheckContributingMatchesCi.cmake
cmake_minimum_required(VERSION 3.25)

file(READ ${SOURCE_DIR}/CONTRIBUTING.md readme)
string(FIND "${readme}" "\n## Checks\n" at)
string(SUBSTRING "${readme}" ${at} -1 checks)

# | what | `cmake ...` or `ctest ...` | `set` |
string(REGEX MATCHALL "\n\\| [^|\n]+ \\| `(cmake|ctest) [^`]+` \\| `[a-z]+` \\|" rows "${checks}")
set(listed "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\n\\| [^|]+ \\| `([^`]+)` .*" "\\1" command "${row}")
    list(APPEND listed "${command}")
endforeach()

file(STRINGS ${SOURCE_DIR}/.ci/run lines)
set(run "")
foreach(line IN LISTS lines)
    # The Quick start's lines install their packages first.
    string(REGEX REPLACE "^tools/packages [a-z ]+ && " "" line "${line}")
    if(line MATCHES "^(cmake|ctest) ")
        list(APPEND run "${line}")
    endif()
endforeach()
if(NOT listed STREQUAL run)
    string(REPLACE ";" "\n  " listed "${listed}")
    string(REPLACE ";" "\n  " run "${run}")
    message(SEND_ERROR "CONTRIBUTING.md lists\n  ${listed}\nbut .ci/run runs\n  ${run}")
endif()

# | `set` | `base` or nothing | `package` ... |
string(REGEX MATCHALL "\n\\| `[a-z]+` \\| *(`[a-z]+`)? *\\|[^\n]+\\|" rows "${checks}")
foreach(row IN LISTS rows)
    string(REGEX MATCH "^\n\\| `([a-z]+)` \\| *(`([a-z]+)`)? *\\|([^\n]+)\\|" _ "${row}")
    set(set ${CMAKE_MATCH_1})
    set(base ${CMAKE_MATCH_3})
    string(REGEX MATCHALL "`[^`]+`" adds "${CMAKE_MATCH_4}")
    string(REPLACE "`" "" adds "${adds}")
    set(expected_${set} ${expected_${base}} ${adds})
    execute_process(COMMAND sh ${SOURCE_DIR}/tools/packages --list ${set}
        OUTPUT_VARIABLE installed OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(installed UNIX_COMMAND "${installed}")
    set(expected ${expected_${set}})
    list(SORT installed)
    list(SORT expected)
    if(NOT installed STREQUAL expected)
        message(SEND_ERROR "CONTRIBUTING.md's set '${set}' holds ${expected}; tools/packages installs ${installed}")
    endif()
    list(APPEND sets ${set})
endforeach()
list(LENGTH listed commands)
message(STATUS "${commands} commands and the package sets ${sets} agree with CI")
