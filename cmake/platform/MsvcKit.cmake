# clang-cl, lld-link and Microsoft's STL from msvc-kit (cmake/msvc-kit.cmake):
# DLLs in the Visual C++ ABI against the shared Release runtime (/MD).
include(${CMAKE_CURRENT_LIST_DIR}/Windows.cmake)
set(QORM_COMPILER_FAMILY MSVC)
# The warnings, standard conformance, C++ exceptions only, sources read as
# UTF-8.
set(QORM_WARNING_OPTIONS /W4 /permissive- /EHsc /utf-8)
list(APPEND QORM_TOOLCHAIN_OPTIONS -DQORM_MSVC_KIT=${QORM_MSVC_KIT})
# A Visual C++ host takes the library through the CMake package; the .pc
# file's flags are for the GNU toolchains.
set(QORM_PKG_CONFIG OFF)
# The SDK's name and its README, cmake/sdk/README-msvc.txt.in.
set(QORM_SDK_FLAVOUR msvc)
# The runtime comes with Windows and the Visual C++ redistributable, so the
# module ships beside none; the DLLs the module may import from outside the
# project.
set(QORM_RUNTIME_LIBRARIES "")
set(QORM_RUNTIME_IMPORTS "^(msvcp140|vcruntime140|api-ms-win-crt-[a-z]+-l1-1-0)\\.dll$")
# The load configuration: the /GS cookie and Control Flow Guard's table.
set(QORM_MODULE_CHECKS --load-config)
# Each DLL's PDB goes beside it. The objects carry their debug information
# (/Z7), which the linker gathers into the PDB, in every build type.
set(QORM_DEBUG_INFORMATION pdb)
if(NOT DEFINED CMAKE_MSVC_DEBUG_INFORMATION_FORMAT)
    set(CMAKE_MSVC_DEBUG_INFORMATION_FORMAT Embedded)
endif()
# /DEBUG writes the PDB and would otherwise keep unreferenced code. The DLL
# names its PDB by file name alone, so that a debugger looks for it beside
# the DLL wherever a host puts the two. /guard:cf marks the DLL for Control
# Flow Guard and lists its valid call targets in the load configuration,
# and compiles the C++ code with Control Flow Guard's check before each
# indirect call; a DLL is only guarded where its objects are. The /GS stack
# cookies need nothing here: they are the compiler's default.
set(QORM_DLL_LINK_OPTIONS /DEBUG /OPT:REF /OPT:ICF /PDBALTPATH:%_PDB% /Brepro /guard:cf)
set(QORM_DLL_COMPILE_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:/guard:cf>)
# clang-cl is given a fixed working folder in place of the build folder.
# Its PDBs still record the build folder (each object's absolute name and
# command line), and a reproducible DLL names its PDB by a hash of the PDB,
# so its DLLs come out the same only from one build folder.
set(QORM_DEBUG_PATH_OPTIONS /Brepro
    /clang:-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=${QORM_DEBUG_PATH_PREFIX}
    /clang:-ffile-compilation-dir=${QORM_DEBUG_PATH_PREFIX}/build)
set(QORM_SAME_BYTES_IN_ONE_FOLDER_ONLY ON)
set(QORM_WIDE_MAIN_LINK_OPTIONS "")
# The demo uses nothing of Asio's std::future support, and <future> does
# not compile with the open-source parts of Visual C++'s library that the
# kit carries.
set(QORM_DEMO_DEFINITIONS ASIO_DISABLE_STD_FUTURE)
# Hosts of the SDK are built with the kit's own toolchain file, and with
# clang-cl standing in for cl: the toolchain's flags, lld-link and the kit's
# libraries (lld-link reads LIB as link.exe does).
set(QORM_SDK_HOST_OPTIONS -D TOOLCHAIN=${QORM_MSVC_KIT}/toolchain.cmake
    -D CL_ENVIRONMENT=LIB=${QORM_MSVC_KIT}/lib)
separate_arguments(QORM_SDK_CL_COMMAND WINDOWS_COMMAND "${CMAKE_CXX_FLAGS}")
list(PREPEND QORM_SDK_CL_COMMAND ${CMAKE_CXX_COMPILER})
list(APPEND QORM_SDK_CL_COMMAND -fuse-ld=lld)
