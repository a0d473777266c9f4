# The one place that picks the file of facts for the toolchain at hand.
# Each file under platform/ declares what its toolchain does its own way;
# the build, install, packaging and tests read those variables and never
# ask which toolchain it is. A new toolchain is a new file here and a line
# below.
#
# The prefix by which the objects of the Windows DLLs, which ship to other
# machines, name the sources and the build folder (QORM_DEBUG_PATH_OPTIONS),
# so that they hold no path of the machine that built them; dpkg's flags
# map the Debian packages' paths. Builds for this machine keep the real paths, which a debugger
# and gcov follow to the sources.
set(QORM_DEBUG_PATH_PREFIX /${PROJECT_NAME}-${PROJECT_VERSION})
if(MSVC)
    include(${CMAKE_CURRENT_LIST_DIR}/platform/MsvcKit.cmake)
elseif(MINGW)
    include(${CMAKE_CURRENT_LIST_DIR}/platform/MingwW64.cmake)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(${CMAKE_CURRENT_LIST_DIR}/platform/Linux.cmake)
else()
    message(FATAL_ERROR "no file under cmake/platform/ declares the facts of "
        "${CMAKE_CXX_COMPILER_ID} for ${CMAKE_SYSTEM_NAME}")
endif()
