# QORM_BENCHMARK_LINKS: whether, at top level, Google Benchmark is found and
# a program that uses it as the speed suite does links with this build's
# flags, those of CMAKE_CXX_FLAGS and of the hardening switches alike.
# Debian's is built with the plain standard library, for one, whose
# containers the checked one's (_GLIBCXX_DEBUG) do not link against.
if(PROJECT_IS_TOP_LEVEL)
    find_package(benchmark QUIET)
endif()
if(NOT PROJECT_IS_TOP_LEVEL OR NOT benchmark_FOUND)
    set(QORM_BENCHMARK_LINKS OFF)
    return()
endif()
try_compile(QORM_BENCHMARK_LINKS ${PROJECT_BINARY_DIR}/benchmark-links
    SOURCES ${PROJECT_SOURCE_DIR}/bench/ReporterLinks.cpp
    COMPILE_DEFINITIONS ${QORM_INSTRUMENTATION_COMPILE_OPTIONS}
    LINK_OPTIONS ${QORM_INSTRUMENTATION_LINK_OPTIONS}
    LINK_LIBRARIES benchmark::benchmark
    CXX_STANDARD 17)
if(NOT QORM_BENCHMARK_LINKS)
    message(STATUS "The speed suite is left out by default: Google Benchmark does not link "
        "with this build's flags")
endif()
