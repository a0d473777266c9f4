# Unpacks a Windows SDK zip into an empty folder and checks it as a host
# developer meets it: FILES are there, and hosts of SAMPLE built against
# nothing but the SDK, as its README.txt says, start from their own folders
# through EMULATOR. A CMake project of the README's CMake lines, configured
# with TOOLCHAIN, finds the SDK's package and copies the DLLs it needs beside
# itself; with OBJDUMP (mingw-w64), a host is also built with the README's
# g++ command and the DLLs of bin/ copied beside it, and the SDK's DLLs must
# come stripped, the module and its sibling naming their debug files.
#
# cmake -D ZIP=<zip> -D EMULATOR=<command> -D WORK_DIR=<folder> -D "FILES=<path>;..."
#       -D TOOLCHAIN=<toolchain file> -D GENERATOR=<generator> -D SAMPLE=<host source>
#       [-D OBJDUMP=<objdump>] -P CheckWindowsSdk.cmake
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
if(NOT readme MATCHES "With CMake:\n\n((    [^\n]*\n)+)")
    message(FATAL_ERROR "the SDK's README.txt gives no CMake lines")
endif()
string(REGEX REPLACE "(^|\n)    " "\\1" lines "${CMAKE_MATCH_1}")
set(app ${WORK_DIR}/cmake-host)
file(WRITE ${app}-source/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)\n"
    "project(Host LANGUAGES CXX)\nadd_executable(host ${SAMPLE})\n${lines}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${app}-source -B ${app} -G ${GENERATOR}
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
        -DQormSocketPortConfigData_DIR=${sdk}/lib/cmake/QormSocketPortConfigData
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${app} COMMAND_ERROR_IS_FATAL ANY)
run_host(${app}/host.exe)

if(OBJDUMP)
    file(GLOB dlls ${sdk}/bin/*.dll)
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
    # The g++ command of the README, run in the SDK's folder as it stands
    # there, with the sample for its host.cpp.
    if(NOT readme MATCHES "\n    (x86_64-w64-mingw32-g\\+\\+-posix [^\n]*)")
        message(FATAL_ERROR "the SDK's README.txt gives no g++ command")
    endif()
    separate_arguments(command UNIX_COMMAND "${CMAKE_MATCH_1}")
    list(TRANSFORM command REPLACE "^host\\.cpp$" "${SAMPLE}")
    execute_process(COMMAND ${command} WORKING_DIRECTORY ${sdk} COMMAND_ERROR_IS_FATAL ANY)
    file(COPY ${dlls} DESTINATION ${sdk})
    run_host(${sdk}/host.exe)
endif()
