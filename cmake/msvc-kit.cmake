# Cross-build for 64-bit Windows in the Visual C++ ABI (clang-cl, lld-link
# and Microsoft's STL from msvc-kit), and run what was built under Wine
# (cmake/platform/MsvcKit.cmake).
# QORM_MSVC_KIT names the folder that msvc-kit's setup.sh wrote: from the
# environment on the first configure, then from the cache.
if(NOT QORM_MSVC_KIT AND DEFINED ENV{QORM_MSVC_KIT})
    set(QORM_MSVC_KIT $ENV{QORM_MSVC_KIT})
endif()
if(NOT EXISTS "${QORM_MSVC_KIT}/toolchain.cmake")
    message(FATAL_ERROR "QORM_MSVC_KIT (\"${QORM_MSVC_KIT}\") must name the folder that msvc-kit's "
        "setup.sh wrote: setup.sh <folder>, then QORM_MSVC_KIT=<folder>")
endif()
set(QORM_MSVC_KIT ${QORM_MSVC_KIT} CACHE PATH "The folder that msvc-kit's setup.sh wrote")
# Builds that CMake runs to test the compiler read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QORM_MSVC_KIT)
include(${QORM_MSVC_KIT}/toolchain.cmake)

