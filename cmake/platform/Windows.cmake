# What every Windows toolchain shares: version resources, the DLLs'
# properties (WindowsDll.cmake), and the project's own Wine runner for what
# was built. The Wine prefix lives in the build tree, so a fresh clone needs
# no prior Wine setup and never touches the user's own prefix; a crash
# fails every run, a missing DLL is named, and a program finds only the
# DLLs beside it.
enable_language(RC)
include(${CMAKE_CURRENT_LIST_DIR}/../WindowsDll.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /bin/sh ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
# What a nested build of the project or a host passes to get this toolchain.
set(QORM_TOOLCHAIN_OPTIONS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
