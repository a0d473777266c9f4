# Reads the built DLL pair with the cross objdump and checks what the loader
# and a host rely on: 64-bit PE files, no thread-local storage directory
# (which would make the loader refuse DisableThreadLibraryCalls), a version
# resource, an export table holding exactly the names of the export list
# (each by name, none by number alone) that make up the eleven members of
# each class, and load-time imports of the sibling and the shared C++ runtime.
#
# Both DLLs keep the toolchain's standard start-up code, which their symbol
# tables show.
#
# cmake -D OBJDUMP=<objdump> -D NM=<nm> -D CXXFILT=<c++filt> -D MODULE=<dll>
#       -D SIBLING=<dll> -D EXPECTED_EXPORTS=<export list> -P CheckWindowsModule.cmake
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

# The size of entry `index` of the optional header's data directory.
function(directory_size headers index out)
    string(REGEX MATCH "\nEntry ${index} [0-9a-f]+ ([0-9a-f]+) " _ "${headers}")
    if(NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "no data directory entry ${index} in the headers")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

read_headers(${SIBLING} sibling)
read_headers(${MODULE} module)
set(sibling_file ${SIBLING})
set(module_file ${MODULE})
foreach(headers IN ITEMS sibling module)
    execute_process(COMMAND ${NM} ${${headers}_file}
        OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # Pseudo-relocations, the DLL's own at-exit table and constructors.
    foreach(startup IN ITEMS _pei386_runtime_relocator _execute_onexit_table __do_global_ctors)
        if(NOT symbols MATCHES " ${startup}\n")
            fail("${headers} lacks the standard start-up code's ${startup}")
        endif()
    endforeach()
    if(NOT ${headers} MATCHES "file format pei-x86-64")
        fail("${headers} is not a 64-bit PE file")
    endif()
    directory_size("${${headers}}" 9 tls)
    if(NOT tls STREQUAL "00000000")
        fail("${headers} has a thread-local storage directory of 0x${tls} bytes")
    endif()
    if(${headers} MATCHES "[ \t]TlsGetValue\n")
        fail("${headers} imports TlsGetValue")
    endif()
    directory_size("${${headers}}" 2 resources)
    if(resources STREQUAL "00000000")
        fail("${headers} has no resources, so no version resource")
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

file(STRINGS ${EXPECTED_EXPORTS} expected REGEX "^_Z")
set(extra ${exported})
list(REMOVE_ITEM extra ${expected})
set(missing ${expected})
list(REMOVE_ITEM missing ${exported})
foreach(name IN LISTS extra)
    fail("exported but not in the export list: ${name}")
endforeach()
foreach(name IN LISTS missing)
    fail("in the export list but not exported: ${name}")
endforeach()

# Members, not names: a constructor or the destructor is one member exported
# in two forms, which demangle alike.
execute_process(COMMAND ${CXXFILT} ${exported}
    OUTPUT_VARIABLE demangled RESULT_VARIABLE rc COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n$" "" demangled "${demangled}")
string(REPLACE "\n" ";" demangled "${demangled}")
set(members ${demangled})
list(REMOVE_DUPLICATES members)
foreach(class IN ITEMS SocketPortConfigRequest SocketPortConfigResponse)
    set(own ${members})
    list(FILTER own INCLUDE REGEX "^qorm::${class}::")
    list(LENGTH own count)
    if(NOT count EQUAL 11)
        fail("${count} members of qorm::${class} exported, not 11")
    endif()
endforeach()
list(LENGTH members count)
if(NOT count EQUAL 22)
    fail("${count} members exported, not the 22 of the two classes")
endif()
foreach(member IN LISTS members)
    set(count 0)
    foreach(name IN LISTS demangled)
        if(name STREQUAL member)
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    string(REGEX MATCH "^qorm::(SocketPortConfigRequest::~?SocketPortConfigRequest|SocketPortConfigResponse::~?SocketPortConfigResponse)\\(" special "${member}")
    if(special AND NOT count EQUAL 2)
        fail("${member} exported in ${count} forms, not complete-object and base-object")
    elseif(NOT special AND NOT count EQUAL 1)
        fail("${member} exported ${count} times")
    endif()
endforeach()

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
