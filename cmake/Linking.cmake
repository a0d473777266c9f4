# Every target of the project keeps its symbols to itself unless a marker
# exports them.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# qorm_shared_library(<target> <description>): what both shared libraries
# carry: the project's version, its major as the SONAME, and on Windows
# what qorm_windows_dll gives a DLL. On Linux the version script
# exports.map beside the target's sources keeps the standard-library
# instantiations out of the dynamic symbol table, and the library must name
# every library it takes symbols from (-z defs), so that a missing
# dependency fails its link, not a host's load, wherever a shared library
# with this build's flags links that way. Each library binds every import at
# load time (-z now), so that the loader makes all of its relocations
# read-only before any of its code runs.
function(qorm_shared_library target description)
    set_target_properties(${target} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    if(WIN32)
        qorm_windows_dll(${target} "${description}")
        return()
    endif()
    set(map ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
    target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,-z,now)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    if(QORM_LINKS_WITH_Z_DEFS)
        target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
endfunction()

# QORM_LINKS_WITH_Z_DEFS: whether a shared library compiled and linked with
# this build's flags (CMAKE_CXX_FLAGS and the hardening switches) links with
# -z defs. A sanitizer's runtime linked statically into the executable
# alone, clang's default, leaves a library's references to it open by
# design, and -z defs refuses them.
if(NOT WIN32)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-fPIC ${QORM_INSTRUMENTATION_FLAGS}")
    set(CMAKE_REQUIRED_LINK_OPTIONS -shared ${QORM_INSTRUMENTATION_LINK_OPTIONS} -Wl,-z,defs)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#include <string>\nstd::string Copy(const std::string& s) { return s; }"
        QORM_LINKS_WITH_Z_DEFS)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_QUIET)
endif()

# qorm_calls_without_plt(<target>): on ELF platforms, calls out of the
# target's objects into other shared libraries (the sibling, the C++
# runtime) jump through their GOT entries rather than through a PLT stub
# (-fno-plt). The module binds every import at load time (-z now), so the
# stub's lazy binding buys nothing and each call would pay its extra jump.
function(qorm_calls_without_plt target)
    if(NOT WIN32)
        target_compile_options(${target} PRIVATE -fno-plt)
    endif()
endfunction()
