# qorm_windows_dll(<target> <description>): what each of the project's DLLs
# carries on Windows: the plain file name the loader and hosts look for, the
# shared entry callback, a version resource from project(VERSION), and with
# Visual C++ a PDB beside it and Control Flow Guard.
function(qorm_windows_dll target description)
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    set(QORM_RC_NAME ${target})
    set(QORM_RC_FILE ${target}.dll)
    set(QORM_RC_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/module/Version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/module/DllMain.cpp ${rc})
    qorm_dll_objects(${target})
    if(MSVC)
        # /DEBUG writes the PDB and would otherwise keep unreferenced code.
        # The DLL names its PDB by file name alone, so that a debugger looks
        # for it beside the DLL wherever a host puts the two. /guard:cf marks
        # the DLL for Control Flow Guard and lists its valid call targets in
        # the load configuration.
        target_link_options(${target} PRIVATE /DEBUG /OPT:REF /OPT:ICF /PDBALTPATH:%_PDB% /Brepro
            /guard:cf)
    else()
        # No time stamp in the headers: the same sources make the same bytes.
        target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
    endif()
endfunction()

# qorm_dll_objects(<target>): how every object that goes into a DLL is
# compiled, the objects that a DLL takes from an OBJECT library as much as
# its own: with fixed debug paths and Control Flow Guard's checks.
function(qorm_dll_objects target)
    qorm_debug_paths(${target})
    qorm_guarded_code(${target})
endfunction()

# qorm_debug_paths(<target>): the target's objects name the sources and the
# build folder by a fixed prefix (qorm_debug_path_options), so that the DLLs
# hold no path of the machine that built them, and with mingw-w64 two
# builds of one tree in any two folders give the same bytes. clang-cl's
# PDBs still record the build folder (each object's absolute name and
# command line), and a reproducible DLL names its PDB by a hash of the PDB,
# so its DLLs come out the same only from one build folder.
function(qorm_debug_paths target)
    qorm_debug_path_options(options)
    target_compile_options(${target} PRIVATE ${options})
endfunction()

# qorm_guarded_code(<target>): Visual C++ compiles the target's C++ code
# with Control Flow Guard's check before each indirect call; a DLL is only
# guarded where its objects are. The /GS stack cookies need nothing
# here: they are the compiler's default, as in Visual C++. mingw-w64 gets
# neither: its stack protector would make the DLLs import libssp-0.dll (or,
# linked statically, ADVAPI32.dll for the cookie's random seed).
function(qorm_guarded_code target)
    if(MSVC)
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:/guard:cf>)
    endif()
endfunction()

# Visual C++ objects carry their debug information (/Z7), which the linker
# gathers into each DLL's PDB, in every build type.
if(MSVC AND NOT DEFINED CMAKE_MSVC_DEBUG_INFORMATION_FORMAT)
    set(CMAKE_MSVC_DEBUG_INFORMATION_FORMAT Embedded)
endif()

# qorm_install_debug_files(<target>...): after the DLLs' own install rules,
# puts each DLL's debug information beside it: the PDB of a Visual C++
# build, or for mingw-w64 a file split off the installed DLL, which is
# stripped and names that file in its debug link. Sets
# QORM_DEBUG_FILE_NAMES to the names of those files.
function(qorm_install_debug_files)
    set(names "")
    foreach(target IN LISTS ARGN)
        if(MSVC)
            install(FILES $<TARGET_PDB_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}
                COMPONENT Runtime)
            list(APPEND names ${target}.pdb)
        else()
            set(dll $<TARGET_FILE_NAME:${target}>)
            qorm_install_objcopy(--only-keep-debug ${dll} ${dll}.debug)
            qorm_install_objcopy(--strip-all --add-gnu-debuglink=${dll}.debug ${dll})
            list(APPEND names ${target}.dll.debug)
        endif()
    endforeach()
    set(QORM_DEBUG_FILE_NAMES ${names} PARENT_SCOPE)
endfunction()

# qorm_install_objcopy(<argument>...): runs objcopy in the installed bin/.
function(qorm_install_objcopy)
    install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} ${ARGN}
        WORKING_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
        COMMAND_ERROR_IS_FATAL ANY)" COMPONENT Runtime)
endfunction()

# qorm_mingw_runtime_targets(): strings and lists cross the module boundary,
# so host and module must share one C++ runtime and its heap, and the module
# ships beside the mingw-w64 runtime DLLs it was built with. Each becomes an
# imported target that the module links, so that $<TARGET_RUNTIME_DLLS> of a
# host names them beside the module and its sibling. Sets QORM_RUNTIME_DLLS
# (their files) and QORM_RUNTIME_TARGETS.
function(qorm_mingw_runtime_targets)
    set(dlls "")
    set(targets "")
    foreach(runtime IN ITEMS libstdc++-6:libstdc++.dll.a libgcc_s_seh-1:libgcc_s.a
                             libwinpthread-1:libwinpthread.dll.a)
        string(REPLACE ":" ";" runtime ${runtime})
        list(GET runtime 0 name)
        list(GET runtime 1 implib)
        qorm_compiler_file(${name}.dll dll)
        qorm_compiler_file(${implib} lib)
        if(NOT TARGET Qorm::${name})
            add_library(Qorm::${name} SHARED IMPORTED GLOBAL)
            set_target_properties(Qorm::${name} PROPERTIES IMPORTED_LOCATION ${dll} IMPORTED_IMPLIB ${lib})
        endif()
        list(APPEND dlls ${dll})
        list(APPEND targets Qorm::${name})
    endforeach()
    set(QORM_RUNTIME_DLLS ${dlls} PARENT_SCOPE)
    set(QORM_RUNTIME_TARGETS ${targets} PARENT_SCOPE)
endfunction()

# qorm_compiler_file(<file> <out>): where the compiler finds one of its own files.
function(qorm_compiler_file file out)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${file} is")
    endif()
    get_filename_component(path ${path} ABSOLUTE)
    set(${out} ${path} PARENT_SCOPE)
endfunction()

# qorm_install_runtime_dlls(): installs the mingw-w64 runtime DLLs beside
# the module, without the debug sections that the toolchain's copies carry.
function(qorm_install_runtime_dlls)
    install(FILES ${QORM_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    foreach(dll IN LISTS QORM_RUNTIME_DLLS)
        get_filename_component(name ${dll} NAME)
        qorm_install_objcopy(--strip-debug ${name})
    endforeach()
endfunction()
