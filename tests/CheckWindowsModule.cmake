# Reads the built DLL pair with the cross objdump and checks what the loader
# and a host rely on: 64-bit PE files, an export table holding exactly the
# names of the Linux module's dynamic symbols (each by name, none by number
# alone), and load-time imports of the sibling and of the shared C++ runtime.
#
# cmake -D OBJDUMP=<objdump> -D MODULE=<dll> -D SIBLING=<dll>
#       -D EXPECTED_EXPORTS=<linux version script> -P CheckWindowsModule.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail text)
    string(APPEND failures "\n  ${text}")
endmacro()

function(read_headers file out)
    execute_process(COMMAND ${OBJDUMP} -p ${file}
        OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE error)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${file} failed: ${error}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The text from `heading` up to the next empty line.
function(section text heading out)
    string(FIND "${text}" "${heading}" begin)
    if(begin EQUAL -1)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(SUBSTRING "${text}" ${begin} -1 rest)
    string(FIND "${rest}" "\n\n" end)
    string(SUBSTRING "${rest}" 0 ${end} rest)
    set(${out} "${rest}" PARENT_SCOPE)
endfunction()

read_headers(${SIBLING} sibling)
read_headers(${MODULE} module)
foreach(headers IN ITEMS sibling module)
    if(NOT ${headers} MATCHES "file format pei-x86-64")
        fail("${headers} is not a 64-bit PE file")
    endif()
endforeach()

if(NOT module MATCHES "\nName[ \t]+[0-9a-f]+ QormSocketPortConfigData\\.dll\n")
    fail("the export table does not name the module QormSocketPortConfigData.dll")
endif()

# An export by number alone has an address but no name.
string(REGEX MATCH "Export Address Table[ \t]+([0-9a-f]+)" _ "${module}")
set(addresses ${CMAKE_MATCH_1})
string(REGEX MATCH "\\[Name Pointer/Ordinal\\] Table[ \t]+([0-9a-f]+)" _ "${module}")
if(NOT addresses STREQUAL CMAKE_MATCH_1)
    fail("0x${addresses} exports but 0x${CMAKE_MATCH_1} names")
endif()

section("${module}" "[Ordinal/Name Pointer] Table" names)
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" rows "${names}")
set(exported "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${row}")
    list(APPEND exported ${name})
endforeach()

file(READ ${EXPECTED_EXPORTS} map)
string(REGEX MATCHALL "_Z[A-Za-z0-9_]+" expected "${map}")
list(LENGTH expected count)
if(NOT count EQUAL 22)
    message(FATAL_ERROR "${EXPECTED_EXPORTS} lists ${count} names, not the 22 members")
endif()

set(extra ${exported})
list(REMOVE_ITEM extra ${expected})
set(missing ${expected})
list(REMOVE_ITEM missing ${exported})
foreach(name IN LISTS extra)
    fail("exported but not a member: ${name}")
endforeach()
foreach(name IN LISTS missing)
    fail("member not exported: ${name}")
endforeach()
list(LENGTH exported count)
if(NOT count EQUAL 22)
    fail("${count} names exported, not 22")
endif()

foreach(import IN ITEMS QormDevService.dll libstdc++-6.dll)
    string(FIND "${module}" "\tDLL Name: ${import}\n" at)
    if(at EQUAL -1)
        fail("the module does not import ${import}")
    endif()
endforeach()
section("${module}" "DLL Name: QormDevService.dll" sibling_imports)
if(NOT sibling_imports MATCHES " _ZN4qorm10StringUtil9TrimSpaceE")
    fail("the module does not take TrimSpace from QormDevService.dll")
endif()

if(failures)
    message(FATAL_ERROR "${MODULE}:${failures}")
endif()
