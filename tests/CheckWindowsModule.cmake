# Reads the built DLL pair with LLVM's tools and checks what the loader and a
# host rely on: 64-bit PE files, no thread-local storage directory (which
# would make the loader refuse DisableThreadLibraryCalls), a version
# resource, an export table that holds the members of MEMBERS and nothing
# else (each by name, none by number alone), load-time imports of the
# sibling, the kernel and the shared C++ runtime alone, and the marks that
# let the loader place each DLL anywhere in the 64-bit address space and
# keep its data from being run as code.
#
# The names are demangled in the scheme the compiler used: the Itanium one of
# mingw-w64, where a constructor or the destructor is exported in its
# complete-object and its base-object form, or Visual C++'s, where each
# member has one name.
#
# cmake -D OBJDUMP=<llvm-objdump> -D NM=<llvm-nm> -D CXXFILT=<llvm-cxxfilt>
#       -D UNDNAME=<llvm-undname> -D MEMBERS=<list of members> -D MODULE=<dll> -D SIBLING=<dll>
#       -D "RUNTIME=<regex of the runtime's DLL names>"
#       [-D "STARTUP=<symbol>;..."] [-D LOAD_CONFIG=ON -D READOBJ=<llvm-readobj>]
#       -P CheckWindowsModule.cmake
#
# STARTUP names symbols of the toolchain's standard start-up code that each
# DLL's symbol table must hold (mingw-w64, whose DLLs keep one).
#
# LOAD_CONFIG says that each DLL carries a load configuration (Visual C++)
# and is built with Control Flow Guard: the configuration holds the security
# cookie, which the loader randomises and the module's stack checks read,
# and the guard's table of valid call targets, and the module's indirect
# calls go through the guard's dispatch.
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

# The value of `field` in a load configuration as READOBJ shows it.
function(load_config_field config field out)
    if(NOT config MATCHES "\n  ${field}: (0x[0-9A-F]+)\n")
        message(FATAL_ERROR "no ${field} in the load configuration")
    endif()
    string(TOLOWER ${CMAKE_MATCH_1} value)
    set(${out} ${value} PARENT_SCOPE)
endfunction()

read_headers(${SIBLING} sibling)
read_headers(${MODULE} module)
set(sibling_file ${SIBLING})
set(module_file ${MODULE})
foreach(dll IN ITEMS sibling module)
    set(headers "${${dll}}")
    if(NOT headers MATCHES "file format coff-x86-64" OR NOT headers MATCHES "\\(PE32\\+\\)")
        fail("${dll} is not a 64-bit PE file")
    endif()
    directory_size("${headers}" 9 tls)
    if(NOT tls STREQUAL "00000000")
        fail("${dll} has a thread-local storage directory of 0x${tls} bytes")
    endif()
    directory_size("${headers}" 2 resources)
    if(resources STREQUAL "00000000")
        fail("${dll} has no resources, so no version resource")
    endif()

    set(characteristics DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT)
    if(LOAD_CONFIG)
        list(APPEND characteristics GUARD_CF)
    endif()
    foreach(characteristic IN LISTS characteristics)
        if(NOT headers MATCHES "\n\t+${characteristic}\n")
            fail("${dll} is not marked ${characteristic}")
        endif()
    endforeach()
    directory_size("${headers}" a load_config)
    if(LOAD_CONFIG AND load_config STREQUAL "00000000")
        fail("${dll} has no load configuration directory")
    elseif(LOAD_CONFIG)
        execute_process(COMMAND ${READOBJ} --coff-load-config ${${dll}_file}
            OUTPUT_VARIABLE ${dll}_config COMMAND_ERROR_IS_FATAL ANY)
        load_config_field("${${dll}_config}" SecurityCookie cookie)
        if(cookie STREQUAL "0x0")
            fail("${dll}'s load configuration has no security cookie")
        endif()
        # The guard's checks compiled in (0x100) and its table of targets (0x400).
        load_config_field("${${dll}_config}" GuardFlags guard)
        math(EXPR guard "${guard} & 0x500" OUTPUT_FORMAT HEXADECIMAL)
        if(NOT guard STREQUAL "0x500")
            fail("${dll}'s load configuration does not show Control Flow Guard")
        endif()
    endif()

    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
    list(TRANSFORM imports REPLACE "^DLL Name: " "")
    foreach(import IN LISTS imports)
        if(NOT import MATCHES "^(QormDevService|KERNEL32)\\.dll$" AND NOT import MATCHES "${RUNTIME}")
            fail("${dll} imports ${import}, which is neither the sibling, the kernel nor the runtime")
        endif()
    endforeach()
    if(dll STREQUAL "module")
        set(module_imports ${imports})
    endif()

    if(STARTUP)
        execute_process(COMMAND ${NM} ${${dll}_file}
            OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
        foreach(startup IN LISTS STARTUP)
            if(NOT symbols MATCHES " ${startup}\n")
                fail("${dll} lacks the standard start-up code's ${startup}")
            endif()
        endforeach()
    endif()
endforeach()

foreach(import IN ITEMS QormDevService.dll KERNEL32.dll)
    if(NOT import IN_LIST module_imports)
        fail("the module does not import ${import}")
    endif()
endforeach()
list(FILTER module_imports INCLUDE REGEX "${RUNTIME}")
if(NOT module_imports)
    fail("the module imports nothing of the C++ runtime")
endif()
# Only a function with a buffer on its stack reads the cookie, and only one
# with an indirect call goes through the dispatch: the sibling has neither.
if(module_config)
    execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${MODULE}
        OUTPUT_VARIABLE code COMMAND_ERROR_IS_FATAL ANY)
    load_config_field("${module_config}" SecurityCookie cookie)
    string(FIND "${code}" "# ${cookie}\n" at)
    if(at EQUAL -1)
        fail("no code of the module reads the security cookie: no stack checks")
    endif()
    load_config_field("${module_config}" GuardCFCheckDispatch dispatch)
    string(FIND "${code}" "# ${dispatch}\n" at)
    if(at EQUAL -1)
        fail("no indirect call of the module goes through Control Flow Guard's dispatch")
    endif()
endif()
section("${module}" "DLL Name: QormDevService.dll" from_sibling)
if(NOT from_sibling MATCHES "[ \t](_ZN4qorm10StringUtil9TrimSpaceE|\\?TrimSpace@StringUtil@qorm@@)")
    fail("the module does not take TrimSpace from QormDevService.dll by name")
endif()

section("${module}" "Export Table:" exports)
if(NOT exports MATCHES "\n DLL name: QormSocketPortConfigData\\.dll\n")
    fail("the export table does not name the module QormSocketPortConfigData.dll")
endif()
# Rows of ordinal, address and name; a row without an address is an unused
# ordinal, and one with an address but no name an export by number alone.
string(REGEX MATCHALL "\n +[0-9]+ +0x[0-9a-f]+[^\n]*" rows "${exports}")
set(exported "")
foreach(row IN LISTS rows)
    if(row MATCHES "^\n +([0-9]+) +0x[0-9a-f]+  (.+)$")
        list(APPEND exported "${CMAKE_MATCH_2}")
    else()
        string(STRIP "${row}" row)
        fail("export by number alone: ${row}")
    endif()
endforeach()
if(NOT exported)
    fail("the module exports nothing")
endif()

# Members, not names: under the Itanium scheme a constructor or the
# destructor is one member exported in two forms, which demangle alike.
set(itanium ${exported})
list(FILTER itanium INCLUDE REGEX "^_Z")
set(microsoft ${exported})
list(FILTER microsoft INCLUDE REGEX "^\\?")
set(demangled "")
foreach(scheme IN ITEMS itanium microsoft)
    if(NOT ${scheme})
        continue()
    endif()
    if(scheme STREQUAL "itanium")
        set(demangler ${CXXFILT})
    else()
        set(demangler ${UNDNAME})
    endif()
    execute_process(COMMAND ${demangler} ${${scheme}}
        OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
    # llvm-undname echoes each name on a line of its own before its meaning.
    string(REGEX REPLACE "(^|\n)\\?[^\n]*" "" text "${text}")
    string(REGEX REPLACE "\n+" ";" text "${text}")
    list(REMOVE_ITEM text "")
    list(APPEND demangled ${text})
endforeach()
set(plain ${exported})
list(FILTER plain EXCLUDE REGEX "^(_Z|\\?)")
list(APPEND demangled ${plain})

# Each name as the list of members writes it: without Visual C++'s access
# and calling convention, the standard types by their short names.
set(listed "")
foreach(name IN LISTS demangled)
    string(REGEX REPLACE "^[^(]*__cdecl " "" name "${name}")
    string(REGEX REPLACE "(class|struct) " "" name "${name}")
    string(REGEX REPLACE "std::(__cxx11::)?basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> ?>"
        "std::wstring" name "${name}")
    string(REGEX REPLACE "std::vector<std::wstring, std::allocator<std::wstring ?> ?>"
        "std::vector<std::wstring>" name "${name}")
    string(REPLACE "[abi:cxx11]" "" name "${name}")
    string(REPLACE "(void)" "()" name "${name}")
    string(REPLACE " &" "&" name "${name}")
    list(APPEND listed "${name}")
endforeach()

file(STRINGS ${MEMBERS} members REGEX "^[^#]")
set(exported_members ${listed})
list(REMOVE_DUPLICATES exported_members)
foreach(member IN LISTS exported_members)
    if(NOT member IN_LIST members)
        fail("exported, but not a member that ${MEMBERS} lists: ${member}")
    endif()
endforeach()
foreach(member IN LISTS members)
    if(NOT member IN_LIST exported_members)
        fail("not exported: ${member}")
        continue()
    endif()
    set(count 0)
    foreach(name IN LISTS listed)
        if(name STREQUAL member)
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    string(REGEX MATCH "qorm::(SocketPortConfigRequest::~?SocketPortConfigRequest|SocketPortConfigResponse::~?SocketPortConfigResponse)\\(" special "${member}")
    if(special AND itanium AND NOT count EQUAL 2)
        fail("${member} exported in ${count} forms, not complete-object and base-object")
    elseif((NOT special OR microsoft) AND NOT count EQUAL 1)
        fail("${member} exported ${count} times")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${MODULE}:${failures}")
endif()
list(JOIN exported_members "\n  " exported_members)
message(STATUS "${MODULE} exports:\n  ${exported_members}")
