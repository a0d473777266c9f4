# The native Linux build with GCC or clang: ELF shared libraries, whose
# debug information the Debian packages split off, and a pkg-config file.
include(${CMAKE_CURRENT_LIST_DIR}/Gnu.cmake)
set(QORM_PKG_CONFIG ON)
# The C++ runtime is the system's, which the packages depend on.
set(QORM_RUNTIME_LIBRARIES "")
