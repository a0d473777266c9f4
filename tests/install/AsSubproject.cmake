# Builds the smallest host with the library added by add_subdirectory, the
# way an embedding project does, packs the parent's install with the
# parent's own CPack and unpacks the archive elsewhere. By default the
# archive holds the library's runtime, so the host starts from there
# (through EMULATOR where given), and none of the library's development
# files; with QORM_INSTALL_RUNTIME=OFF it holds the host alone; with
# QORM_INSTALL=ON the development files too. The library sets up no
# packaging of its own in the parent, and builds no speed suite there even
# where the parent found Google Benchmark.
#
# cmake -D HOST_DIR=<host project> -D SOURCE_DIR=<library> -D WORK_DIR=<folder>
#       -D GENERATOR=<generator> -D "HOST_OPTIONS=<option>;..." [-D "EMULATOR=<command>"]
#       -P AsSubproject.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
set(development "(^|/)include/|/cmake/|\\.pc$|\\.so$|\\.dll\\.a$|\\.lib$")

# Configures and builds the parent with `options`, packs it and unpacks the
# archive into <name>-unpacked; `out` gets the files it holds.
function(pack_parent name options out)
    set(build ${WORK_DIR}/${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST_DIR} -B ${build} -G ${GENERATOR}
            ${HOST_OPTIONS} -DQORM_SOURCE_DIR=${SOURCE_DIR} ${options}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} OUTPUT_QUIET
        COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${build}/CPackConfig.cmake config)
    if(config MATCHES "QormSocketPortConfigData developers")
        message(SEND_ERROR "the parent's build (${name}) has the library's packaging")
    endif()
    execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G TGZ WORKING_DIRECTORY ${build}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    set(unpacked ${build}-unpacked)
    file(MAKE_DIRECTORY ${unpacked})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${build}/host.tar.gz
        WORKING_DIRECTORY ${unpacked} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${unpacked} ${unpacked}/*)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(host_starts name)
    file(GLOB host ${WORK_DIR}/${name}-unpacked/bin/host*)
    execute_process(COMMAND ${EMULATOR} ${host} RESULT_VARIABLE rc OUTPUT_QUIET
        ERROR_VARIABLE error)
    if(NOT rc EQUAL 0)
        message(SEND_ERROR "the parent's program (${name}) does not start from its archive "
            "(${rc}): ${error}")
    endif()
endfunction()

pack_parent(default -Dbenchmark_FOUND=ON files)
host_starts(default)
file(GLOB_RECURSE bench ${WORK_DIR}/default/*qorm_bench*)
if(bench)
    message(SEND_ERROR "a parent that found Google Benchmark builds the speed suite: ${bench}")
endif()
list(FILTER files INCLUDE REGEX "${development}")
if(files)
    message(SEND_ERROR "the parent's archive holds the library's development files: ${files}")
endif()

pack_parent(without-runtime -DQORM_INSTALL_RUNTIME=OFF files)
list(FILTER files EXCLUDE REGEX "^bin/host(\\.exe)?$")
if(files)
    message(SEND_ERROR "with QORM_INSTALL_RUNTIME=OFF the parent's archive holds ${files}")
endif()

pack_parent(with-install -DQORM_INSTALL=ON files)
host_starts(with-install)
if(NOT "include/qorm/SocketPortConfigRequest.h" IN_LIST files)
    message(SEND_ERROR "with QORM_INSTALL=ON the parent's archive holds no headers: ${files}")
endif()
