# Cross-build for 64-bit Windows with mingw-w64, and run what was built under
# Wine (cmake/platform/MingwW64.cmake). The POSIX thread model fixes which
# C++ runtime DLLs the module ships with; hosts are built with the same
# variant, so both share that runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QORM_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QORM_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QORM_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QORM_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QORM_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

