# mingw-w64's GCC (cmake/mingw-w64-x86_64.cmake): DLLs against msvcrt.dll
# that ship beside the C++ runtime DLLs of the compiler.
include(${CMAKE_CURRENT_LIST_DIR}/Gnu.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Windows.cmake)
set(QORM_PKG_CONFIG ON)
# The SDK's name and its README, cmake/sdk/README-mingw.txt.in.
set(QORM_SDK_FLAVOUR mingw)
# The C++ runtime DLLs the module ships beside, each with its import
# library: strings and lists cross the module boundary, so host and module
# share one runtime and its heap.
set(QORM_RUNTIME_LIBRARIES libstdc++-6:libstdc++.dll.a libgcc_s_seh-1:libgcc_s.a
    libwinpthread-1:libwinpthread.dll.a)
# The DLLs the module may import from outside the project.
set(QORM_RUNTIME_IMPORTS "^(msvcrt|libstdc\\+\\+-6|libgcc_s_seh-1)\\.dll$")
# Pseudo-relocations, the DLL's own at-exit table and constructors;
# mingw-w64's runtime gives a DLL no load configuration.
set(QORM_MODULE_CHECKS --startup _pei386_runtime_relocator _execute_onexit_table __do_global_ctors)
# Each installed DLL is stripped and names the debug file split off it.
set(QORM_DEBUG_INFORMATION debuglink)
# No time stamp in the headers: the same sources make the same bytes, in
# any two build folders. No stack protector: it would make the DLLs import
# libssp-0.dll (or, linked statically, ADVAPI32.dll for the cookie's
# random seed).
set(QORM_DLL_LINK_OPTIONS -Wl,--no-insert-timestamp)
set(QORM_DLL_COMPILE_OPTIONS "")
set(QORM_SAME_BYTES_IN_ONE_FOLDER_ONLY OFF)
# A program whose entry point is wmain.
set(QORM_WIDE_MAIN_LINK_OPTIONS -municode)
# Hosts of the SDK are built with this toolchain file.
set(QORM_SDK_HOST_OPTIONS -D TOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -D OBJDUMP=${CMAKE_OBJDUMP})
set(QORM_SDK_CL_COMMAND "")
