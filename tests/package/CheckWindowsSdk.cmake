# Unpacks the Windows SDK zip into an empty folder and checks it as a host
# developer meets it: bin/ with the stripped DLLs, their debug files and the
# C++ runtime; lib/ with the import libraries and the package files;
# include/qorm/. Then builds the smallest sample host with the plain
# cross compiler against nothing but the SDK, puts bin/ beside it and runs
# it through EMULATOR.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS ${ZIP})
    message(FATAL_ERROR "${ZIP} not found; run cpack first")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
set(sdk ${WORK_DIR}/sdk)
file(MAKE_DIRECTORY ${sdk})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${sdk}
    COMMAND_ERROR_IS_FATAL ANY)

foreach(file IN ITEMS
        bin/QormSocketPortConfigData.dll bin/QormDevService.dll
        bin/QormSocketPortConfigData.dll.debug bin/QormDevService.dll.debug
        bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll
        lib/QormSocketPortConfigData.dll.a lib/QormDevService.dll.a
        lib/cmake/QormSocketPortConfigData/QormSocketPortConfigDataConfig.cmake
        lib/pkgconfig/QormSocketPortConfigData.pc
        include/qorm/SocketPortConfigRequest.h include/qorm/SocketPortConfigResponse.h
        include/qorm/Export.h include/qorm/Version.h)
    if(NOT EXISTS ${sdk}/${file})
        message(SEND_ERROR "the SDK lacks ${file}")
    endif()
endforeach()
foreach(dll IN ITEMS QormSocketPortConfigData QormDevService)
    execute_process(COMMAND ${OBJDUMP} -h ${sdk}/bin/${dll}.dll OUTPUT_VARIABLE sections)
    if(sections MATCHES "\\.debug_info")
        message(SEND_ERROR "${dll}.dll is shipped with its debug information")
    endif()
    if(NOT sections MATCHES "\\.gnu_debuglink")
        message(SEND_ERROR "${dll}.dll does not name its debug file")
    endif()
endforeach()

set(app ${WORK_DIR}/app)
file(MAKE_DIRECTORY ${app})
execute_process(COMMAND ${CXX} -std=c++17 -I${sdk}/include ${SAMPLE}
        -L${sdk}/lib -lQormSocketPortConfigData -o ${app}/host.exe
    COMMAND_ERROR_IS_FATAL ANY)
file(GLOB dlls ${sdk}/bin/*.dll)
file(COPY ${dlls} DESTINATION ${app})
execute_process(COMMAND ${EMULATOR} ${app}/host.exe RESULT_VARIABLE rc OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the host built against the SDK failed (${rc}):\n${output}")
endif()
message(STATUS "the host built against the SDK ran:\n${output}")
