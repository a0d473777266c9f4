# qorm_windows_dll(<target> <description>): what each of the project's DLLs
# carries on Windows: the plain file name the loader and hosts look for, the
# shared entry callback, a version resource from project(VERSION) with the
# terms of LICENSE, and the toolchain's link options (QORM_DLL_LINK_OPTIONS).
function(qorm_windows_dll target description)
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    qorm_read_input(${PROJECT_SOURCE_DIR}/LICENSE licence)
    string(STRIP "${licence}" QORM_RC_COPYRIGHT)
    set(QORM_RC_NAME ${target})
    set(QORM_RC_FILE ${target}.dll)
    set(QORM_RC_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/module/Version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/module/DllMain.cpp ${rc})
    qorm_dll_objects(${target})
    target_link_options(${target} PRIVATE ${QORM_DLL_LINK_OPTIONS})
endfunction()

# qorm_dll_objects(<target>): how every object that goes into a DLL is
# compiled, the objects that a DLL takes from an OBJECT library as much as
# its own: naming the sources and the build folder by a fixed prefix
# (QORM_DEBUG_PATH_OPTIONS), so that the DLLs hold no path of the machine
# that built them, and with the toolchain's hardening
# (QORM_DLL_COMPILE_OPTIONS).
function(qorm_dll_objects target)
    target_compile_options(${target} PRIVATE ${QORM_DEBUG_PATH_OPTIONS} ${QORM_DLL_COMPILE_OPTIONS})
endfunction()

# qorm_install_debug_files(<target>...): after the DLLs' own install rules,
# puts each DLL's debug information beside it (QORM_DEBUG_INFORMATION): the
# PDB, or a file split off the installed DLL, which is stripped and names
# that file in its debug link. Sets QORM_DEBUG_FILE_NAMES to the names of
# those files.
function(qorm_install_debug_files)
    set(names "")
    foreach(target IN LISTS ARGN)
        if(QORM_DEBUG_INFORMATION STREQUAL "pdb")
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

# qorm_runtime_targets(): the module ships beside the C++ runtime DLLs of
# the compiler (QORM_RUNTIME_LIBRARIES). Each becomes an imported target
# that the module links, so that $<TARGET_RUNTIME_DLLS> of a host names them
# beside the module and its sibling. Sets QORM_RUNTIME_DLLS (their files)
# and QORM_RUNTIME_TARGETS.
function(qorm_runtime_targets)
    set(dlls "")
    set(targets "")
    foreach(runtime IN LISTS QORM_RUNTIME_LIBRARIES)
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

# qorm_install_runtime_dlls(): installs the C++ runtime DLLs beside the
# module, without the debug sections that the toolchain's copies carry.
function(qorm_install_runtime_dlls)
    install(FILES ${QORM_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    foreach(dll IN LISTS QORM_RUNTIME_DLLS)
        get_filename_component(name ${dll} NAME)
        qorm_install_objcopy(--strip-debug ${name})
    endforeach()
endfunction()
