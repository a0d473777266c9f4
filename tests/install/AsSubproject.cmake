# Builds the smallest host with the library added by add_subdirectory, the
# way an embedding project does, and installs the parent: by default that
# installs nothing of the library and sets up no packaging, and with
# QORM_INSTALL=ON it installs the library's runtime.
#
# cmake -D HOST_DIR=<host project> -D SOURCE_DIR=<library> -D WORK_DIR=<folder>
#       -D GENERATOR=<generator> -D "HOST_OPTIONS=<option>;..." -P AsSubproject.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})

# Configures, builds and installs the host into <prefix> with `options`;
# `out` gets the files installed.
function(install_parent name options out)
    set(build ${WORK_DIR}/${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST_DIR} -B ${build} -G ${GENERATOR}
            ${HOST_OPTIONS} -DQORM_SOURCE_DIR=${SOURCE_DIR} ${options}
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${build}-prefix
        COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE installed RELATIVE ${build}-prefix ${build}-prefix/*)
    if(EXISTS ${build}/CPackConfig.cmake)
        message(SEND_ERROR "the parent's build (${name}) has the library's packaging")
    endif()
    set(${out} ${installed} PARENT_SCOPE)
endfunction()

install_parent(default "" installed)
if(installed)
    list(JOIN installed "\n  " installed)
    message(SEND_ERROR "installing the parent installs the library's\n  ${installed}")
endif()

install_parent(with-install -DQORM_INSTALL=ON installed)
list(FILTER installed INCLUDE REGEX "libQorm(SocketPortConfigData|DevService)\\.so\\.[0-9]+$")
list(LENGTH installed count)
if(NOT count EQUAL 2)
    message(SEND_ERROR "with QORM_INSTALL=ON the parent installs ${count} of the two libraries")
endif()
