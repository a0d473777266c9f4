# The flags of a hardening build, from the switches that its preset sets:
# QORM_SANITIZE (the sanitizers, as -fsanitize= takes them),
# QORM_CHECKED_STDLIB and QORM_COVERAGE. They apply to every target, and
# QORM_INSTRUMENTATION_FLAGS holds them for the hosts that tests build
# against this build, which must be built alike; QORM_INSTRUMENTATION_OPTIONS
# holds the switches for the nested builds of this project that tests make.
set(QORM_INSTRUMENTATION_OPTIONS -DQORM_SANITIZE=${QORM_SANITIZE}
    -DQORM_CHECKED_STDLIB=${QORM_CHECKED_STDLIB} -DQORM_COVERAGE=${QORM_COVERAGE})
set(QORM_INSTRUMENTATION_FLAGS "")
if(QORM_SANITIZE)
    string(APPEND QORM_INSTRUMENTATION_FLAGS
        " -fsanitize=${QORM_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer")
endif()
if(QORM_CHECKED_STDLIB)
    string(APPEND QORM_INSTRUMENTATION_FLAGS " -D_GLIBCXX_DEBUG")
    # Debian's Google Benchmark is built with the plain standard library,
    # whose containers the checked one's do not link against.
    if(QORM_BUILD_BENCHMARKS)
        message(STATUS "The speed suite is left out: Google Benchmark is not built with the "
            "checked standard library")
        set(QORM_BUILD_BENCHMARKS OFF)
    endif()
endif()
if(QORM_COVERAGE)
    string(APPEND QORM_INSTRUMENTATION_FLAGS " --coverage -fprofile-update=atomic")
endif()
string(STRIP "${QORM_INSTRUMENTATION_FLAGS}" QORM_INSTRUMENTATION_FLAGS)
separate_arguments(flags UNIX_COMMAND "${QORM_INSTRUMENTATION_FLAGS}")
add_compile_options(${flags})
add_link_options(${flags})
