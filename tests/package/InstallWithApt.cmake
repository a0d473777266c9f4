# Installs the packages of VERSION in DIR, all but the -dbgsym one, with
# apt, as a user of them would, builds and runs the smallest sample host
# against the installed files, through find_package and through
# pkg-config, and removes the packages again, leaving the system as it was.
# It changes the running system, so it runs only when asked for
# (QORM_TEST_SYSTEM_INSTALL=1), as root, and never where a package is
# installed already, whose copy it would remove; otherwise it says why and
# stops, which ctest reports as skipped.
cmake_minimum_required(VERSION 3.25)

# A macro, so that its return() ends the script.
macro(skip reason)
    message("skipped: ${reason}")
    return()
endmacro()

if(NOT "$ENV{QORM_TEST_SYSTEM_INSTALL}" STREQUAL "1")
    skip("installs into the running system; set QORM_TEST_SYSTEM_INSTALL=1 to run it")
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
    skip("installing packages into the system needs root")
endif()
file(GLOB debs ${DIR}/*_${VERSION}_*.deb)
list(FILTER debs EXCLUDE REGEX "-dbgsym_")
if(NOT debs)
    message(FATAL_ERROR "no packages of version ${VERSION} in ${DIR}")
endif()
set(packages "")
foreach(deb IN LISTS debs)
    execute_process(COMMAND dpkg-deb --field ${deb} Package
        OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-query -W "-f=\${Status}" ${package}
        OUTPUT_VARIABLE status ERROR_QUIET)
    if(status MATCHES " installed$")
        skip("${package} is installed already, and this test would remove it")
    endif()
    list(APPEND packages ${package})
endforeach()

set(ENV{DEBIAN_FRONTEND} noninteractive)
execute_process(COMMAND apt-get install -y -q --reinstall ${debs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "apt-get install failed (${rc})")
endif()

set(failures "")
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test ${HOST_DIR} ${WORK_DIR}/find-package
        --build-generator ${GENERATOR} --build-options -DCMAKE_CXX_COMPILER=${CXX} -DQORM_SAMPLE=${SAMPLE}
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

execute_process(COMMAND apt-get purge -y -q ${packages})
if(failures)
    message(FATAL_ERROR "with the packages installed:${failures}")
endif()
