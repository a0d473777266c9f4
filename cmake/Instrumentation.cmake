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
endif()
if(QORM_COVERAGE)
    string(APPEND QORM_INSTRUMENTATION_FLAGS " --coverage -fprofile-update=atomic")
endif()
string(STRIP "${QORM_INSTRUMENTATION_FLAGS}" QORM_INSTRUMENTATION_FLAGS)
separate_arguments(flags UNIX_COMMAND "${QORM_INSTRUMENTATION_FLAGS}")
add_compile_options(${flags})
add_link_options(${flags})

# QORM_SANITIZED: whether this build's flags, from QORM_SANITIZE or
# CMAKE_CXX_FLAGS alike, instrument the code with AddressSanitizer or
# ThreadSanitizer, whose runtimes hold freed memory back and need
# descriptors of their own.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "${QORM_INSTRUMENTATION_FLAGS}")
set(CMAKE_REQUIRED_LINK_OPTIONS ${flags})
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#elif defined(__has_feature)
#  if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer)
#    error "not sanitized"
#  endif
#else
#  error "not sanitized"
#endif
int main() { return 0; }
]] QORM_SANITIZED)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)
