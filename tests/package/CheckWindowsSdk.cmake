# Unpacks a Windows SDK zip into an empty folder and checks it as a host
# developer meets it: FILES are there, and hosts of SAMPLE built against
# nothing but the SDK, as its README.txt says, start from their own folders
# through EMULATOR. The README's CMake project, configured with TOOLCHAIN in
# a Release and a Debug build, finds the SDK's package and copies the DLLs
# it needs and their DEBUG_FILES beside itself, and installs all of them
# into a prefix, whose host starts from there too; a host is
# also built with the README's command line, with CL_COMMAND (and
# CL_ENVIRONMENT) for Visual C++'s cl, and the DLLs of bin/ copied beside
# it. With OBJDUMP (mingw-w64) the SDK's DLLs must come stripped, the module
# and its sibling naming their debug files.
#
# cmake -D ZIP=<zip> -D EMULATOR=<command> -D WORK_DIR=<folder> -D "FILES=<path>;..."
#       -D "DEBUG_FILES=<name>;..." -D TOOLCHAIN=<toolchain file> -D GENERATOR=<generator>
#       -D SAMPLE=<host source> [-D "CL_COMMAND=<compiler>;<flag>..."]
#       [-D "CL_ENVIRONMENT=<name>=<value>;..."] [-D OBJDUMP=<objdump>] -P CheckWindowsSdk.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS ${ZIP})
    message(FATAL_ERROR "${ZIP} not found; run cpack first")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
set(sdk ${WORK_DIR}/sdk)
file(MAKE_DIRECTORY ${sdk})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${sdk}
    COMMAND_ERROR_IS_FATAL ANY)

foreach(file IN LISTS FILES)
    if(NOT EXISTS ${sdk}/${file})
        message(SEND_ERROR "the SDK lacks ${file}")
    endif()
endforeach()

function(run_host exe)
    execute_process(COMMAND ${EMULATOR} ${exe} RESULT_VARIABLE rc OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT rc EQUAL 0)
        message(SEND_ERROR "${exe}, built against the SDK, failed (${rc}):\n${output}")
    else()
        message(STATUS "${exe}, built against the SDK, ran:\n${output}")
    endif()
endfunction()

file(READ ${sdk}/README.txt readme)
if(NOT readme MATCHES "With CMake[^:]*:\n\n((    [^\n]*\n)+)")
    message(FATAL_ERROR "the SDK's README.txt gives no CMake lines")
endif()
string(REGEX REPLACE "(^|\n)    " "\\1" lines "${CMAKE_MATCH_1}")
set(app ${WORK_DIR}/cmake-host)
file(WRITE ${app}-source/CMakeLists.txt "${lines}")
configure_file(${SAMPLE} ${app}-source/host.cpp COPYONLY)

function(expect_debug_files folder what)
    foreach(file IN LISTS DEBUG_FILES)
        if(NOT EXISTS ${folder}/${file})
            message(SEND_ERROR "${what} lacks ${file}")
        endif()
    endforeach()
endfunction()
# A Release and a Debug host, each with the runtime that CMake gives that
# configuration unless the README's lines say otherwise.
foreach(config IN ITEMS Release Debug)
    set(build ${app}/${config})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${app}-source -B ${build} -G ${GENERATOR}
            -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=${config}
            "-DCMAKE_MSVC_RUNTIME_LIBRARY=MultiThreaded$<$<CONFIG:Debug>:Debug>DLL"
            -DQormSocketPortConfigData_DIR=${sdk}/lib/cmake/QormSocketPortConfigData
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} COMMAND_ERROR_IS_FATAL ANY)
    expect_debug_files(${build} "the ${config} host's folder, after the README's copy,")
    run_host(${build}/host.exe)
    set(prefix ${app}/${config}-installed)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${prefix}
        COMMAND_ERROR_IS_FATAL ANY)
    expect_debug_files(${prefix}/bin "the ${config} host's install")
    run_host(${prefix}/bin/host.exe)
endforeach()

file(GLOB dlls ${sdk}/bin/*.dll)
if(OBJDUMP)
    foreach(dll IN LISTS dlls)
        execute_process(COMMAND ${OBJDUMP} -h ${dll} OUTPUT_VARIABLE sections)
        get_filename_component(name ${dll} NAME)
        if(sections MATCHES "\\.debug_")
            message(SEND_ERROR "${name} is shipped with its debug information")
        endif()
        if(name MATCHES "^Qorm" AND NOT sections MATCHES "\\.gnu_debuglink")
            message(SEND_ERROR "${name} does not name its debug file")
        endif()
    endforeach()
endif()

# The README's command line, the indented line that compiles host.cpp, run
# in the SDK's folder with the sample for host.cpp, and with CL_COMMAND in
# place of a Visual C++ cl; the host then starts beside the DLLs of bin/.
if(NOT readme MATCHES "\n    ([^\n]* host\\.cpp [^\n]*)")
    message(FATAL_ERROR "the SDK's README.txt gives no command line for host.cpp")
endif()
separate_arguments(command WINDOWS_COMMAND "${CMAKE_MATCH_1}")
list(TRANSFORM command REPLACE "\\\\" "/")
list(GET command 0 compiler)
if(compiler STREQUAL "cl")
    list(REMOVE_AT command 0)
    list(PREPEND command ${CL_COMMAND})
endif()
configure_file(${SAMPLE} ${sdk}/host.cpp COPYONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${CL_ENVIRONMENT} ${command}
    WORKING_DIRECTORY ${sdk} COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${dlls} DESTINATION ${sdk})
run_host(${sdk}/host.exe)
