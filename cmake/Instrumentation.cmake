# The flags of a hardening build, from the switches that its preset sets:
# QORM_SANITIZE (the sanitizers, as -fsanitize= takes them),
# QORM_CHECKED_STDLIB, QORM_COVERAGE and QORM_BUILD_FUZZ. The libFuzzer
# target needs the fuzzer's coverage hooks in every target, so that it sees
# inside the modules too, and the modules, linked with -z defs, take the
# sanitizers' runtime as clang's shared library (see fuzz/).
# qorm_target_instrumentation gives them to a target;
# QORM_INSTRUMENTATION_FLAGS holds them for the hosts that tests build
# against this build, which must be built alike; QORM_INSTRUMENTATION_OPTIONS
# holds the switches for the nested builds of this project that tests make.
set(QORM_INSTRUMENTATION_OPTIONS -DQORM_SANITIZE=${QORM_SANITIZE}
    -DQORM_CHECKED_STDLIB=${QORM_CHECKED_STDLIB} -DQORM_COVERAGE=${QORM_COVERAGE}
    -DQORM_BUILD_FUZZ=${QORM_BUILD_FUZZ})
set(QORM_INSTRUMENTATION_FLAGS "")
set(link_only "")
if(QORM_SANITIZE)
    string(APPEND QORM_INSTRUMENTATION_FLAGS
        " -fsanitize=${QORM_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer")
endif()
if(QORM_BUILD_FUZZ)
    string(APPEND QORM_INSTRUMENTATION_FLAGS " -fsanitize=fuzzer-no-link")
    set(link_only -shared-libsan)
endif()
if(QORM_CHECKED_STDLIB)
    string(APPEND QORM_INSTRUMENTATION_FLAGS " -D_GLIBCXX_DEBUG")
endif()
if(QORM_COVERAGE)
    string(APPEND QORM_INSTRUMENTATION_FLAGS " --coverage -fprofile-update=atomic")
endif()
string(STRIP "${QORM_INSTRUMENTATION_FLAGS}" QORM_INSTRUMENTATION_FLAGS)
separate_arguments(QORM_INSTRUMENTATION_COMPILE_OPTIONS UNIX_COMMAND "${QORM_INSTRUMENTATION_FLAGS}")
set(QORM_INSTRUMENTATION_LINK_OPTIONS ${QORM_INSTRUMENTATION_COMPILE_OPTIONS} ${link_only})

# qorm_target_instrumentation(<target>): this build's instrumentation, ahead
# of the target's own options. Every object that shares the standard
# library's types with the library needs it, GoogleTest's among them where
# the build compiles GoogleTest: the checked library lays out its
# containers otherwise.
function(qorm_target_instrumentation target)
    target_compile_options(${target} BEFORE PRIVATE ${QORM_INSTRUMENTATION_COMPILE_OPTIONS})
    target_link_options(${target} BEFORE PRIVATE ${QORM_INSTRUMENTATION_LINK_OPTIONS})
endfunction()

# QORM_SANITIZED: whether this build's flags, from QORM_SANITIZE or
# CMAKE_CXX_FLAGS alike, instrument the code with AddressSanitizer or
# ThreadSanitizer, whose runtimes hold freed memory back and need
# descriptors of their own.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "${QORM_INSTRUMENTATION_FLAGS}")
set(CMAKE_REQUIRED_LINK_OPTIONS ${QORM_INSTRUMENTATION_LINK_OPTIONS})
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
