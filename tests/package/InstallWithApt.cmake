# Installs the runtime and development packages in DIR with apt, as a user
# of them would, builds and runs the smallest sample host against the
# installed files, through find_package and through pkg-config, and removes
# the packages again, leaving the system as it was. Needs root; exits with 77 (skipped) without it.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
    message("skipped: installing packages into the system needs root")
    cmake_language(EXIT 77)
endif()

file(GLOB packages ${DIR}/${RUNTIME}_*.deb ${DIR}/${DEVELOPMENT}_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 2)
    message(FATAL_ERROR "expected the two packages in ${DIR}, found: ${packages}; run cpack first")
endif()

set(ENV{DEBIAN_FRONTEND} noninteractive)
execute_process(COMMAND apt-get install -y -q --reinstall ${packages} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "apt-get install failed (${rc})")
endif()

set(failures "")
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test ${HOST_DIR} ${WORK_DIR}/find-package
        --build-generator ${GENERATOR} --build-options -DCMAKE_CXX_COMPILER=${CXX}
        --test-command ${WORK_DIR}/find-package/host
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    string(APPEND failures "\n  the find_package host failed (${rc})")
endif()

execute_process(COMMAND pkg-config --cflags --libs QormSocketPortConfigData
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CXX} ${SAMPLE} ${flags} -o ${WORK_DIR}/pkg-config-host RESULT_VARIABLE rc)
if(rc EQUAL 0)
    execute_process(COMMAND ${WORK_DIR}/pkg-config-host RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
    string(APPEND failures "\n  the pkg-config host failed (${rc})")
endif()

execute_process(COMMAND apt-get purge -y -q ${RUNTIME} ${DEVELOPMENT})
if(failures)
    message(FATAL_ERROR "with the packages installed:${failures}")
endif()
