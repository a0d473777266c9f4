# Unpacks a Windows SDK zip into an empty folder and checks it as a host
# developer meets it: FILES are there, and a host built against nothing but
# the SDK runs through EMULATOR. The mingw-w64 SDK's host is built on the
# command line with the plain cross compiler, with bin/ copied beside it,
# and its DLLs must come stripped, naming their debug files; the Visual C++
# SDK's host is a CMake project built with TOOLCHAIN, which finds the SDK's
# package and copies the DLLs it needs beside itself.
#
# cmake -D ZIP=<zip> -D EMULATOR=<command> -D WORK_DIR=<folder> -D "FILES=<path>;..."
#       (-D CXX=<g++> -D OBJDUMP=<objdump> -D SAMPLE=<host source>
#        | -D TOOLCHAIN=<toolchain file> -D GENERATOR=<generator> -D HOST_DIR=<host project>)
#       -P CheckWindowsSdk.cmake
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

set(app ${WORK_DIR}/app)
if(TOOLCHAIN)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST_DIR} -B ${app} -G ${GENERATOR}
            -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            -DQormSocketPortConfigData_DIR=${sdk}/lib/cmake/QormSocketPortConfigData
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${app} COMMAND_ERROR_IS_FATAL ANY)
else()
    foreach(dll IN ITEMS QormSocketPortConfigData QormDevService)
        execute_process(COMMAND ${OBJDUMP} -h ${sdk}/bin/${dll}.dll OUTPUT_VARIABLE sections)
        if(sections MATCHES "\\.debug_info")
            message(SEND_ERROR "${dll}.dll is shipped with its debug information")
        endif()
        if(NOT sections MATCHES "\\.gnu_debuglink")
            message(SEND_ERROR "${dll}.dll does not name its debug file")
        endif()
    endforeach()
    file(MAKE_DIRECTORY ${app})
    execute_process(COMMAND ${CXX} -std=c++17 -I${sdk}/include ${SAMPLE}
            -L${sdk}/lib -lQormSocketPortConfigData -o ${app}/host.exe
        COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB dlls ${sdk}/bin/*.dll)
    file(COPY ${dlls} DESTINATION ${app})
endif()

execute_process(COMMAND ${EMULATOR} ${app}/host.exe RESULT_VARIABLE rc OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the host built against the SDK failed (${rc}):\n${output}")
endif()
message(STATUS "the host built against the SDK ran:\n${output}")
