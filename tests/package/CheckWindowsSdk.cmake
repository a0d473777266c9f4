# Unpacks a Windows SDK zip into an empty folder and checks it as a host
# developer meets it: FILES are there, and hosts built against nothing but
# the SDK start from their own folders through EMULATOR. With TOOLCHAIN, a
# CMake project finds the SDK's package and copies the DLLs it needs beside
# itself with $<TARGET_RUNTIME_DLLS>; with CXX (mingw-w64), a host is also
# built on the command line and the DLLs of bin/ copied beside it, and the
# SDK's DLLs must come stripped, the module and its sibling naming their
# debug files.
#
# cmake -D ZIP=<zip> -D EMULATOR=<command> -D WORK_DIR=<folder> -D "FILES=<path>;..."
#       -D TOOLCHAIN=<toolchain file> -D GENERATOR=<generator> -D HOST_DIR=<host project>
#       -D SAMPLE=<host source> [-D CXX=<g++> -D OBJDUMP=<objdump>]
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

function(run_host exe)
    execute_process(COMMAND ${EMULATOR} ${exe} RESULT_VARIABLE rc OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT rc EQUAL 0)
        message(SEND_ERROR "${exe}, built against the SDK, failed (${rc}):\n${output}")
    else()
        message(STATUS "${exe}, built against the SDK, ran:\n${output}")
    endif()
endfunction()

set(app ${WORK_DIR}/cmake-host)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST_DIR} -B ${app} -G ${GENERATOR}
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
        -DQormSocketPortConfigData_DIR=${sdk}/lib/cmake/QormSocketPortConfigData
        -DQORM_SAMPLE=${SAMPLE}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${app} COMMAND_ERROR_IS_FATAL ANY)
run_host(${app}/host.exe)

if(CXX)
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
    set(app ${WORK_DIR}/g++-host)
    file(MAKE_DIRECTORY ${app})
    execute_process(COMMAND ${CXX} -std=c++17 -I${sdk}/include ${SAMPLE}
            -L${sdk}/lib -lQormSocketPortConfigData -o ${app}/host.exe
        COMMAND_ERROR_IS_FATAL ANY)
    file(COPY ${dlls} DESTINATION ${app})
    run_host(${app}/host.exe)
endif()
