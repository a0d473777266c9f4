# qorm_windows_dll(<target> <description>): what each of the project's DLLs
# carries on Windows: the plain file name the loader and hosts look for, the
# shared entry callback, a version resource from project(VERSION), and with
# Visual C++ a PDB beside it.
function(qorm_windows_dll target description)
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    set(QORM_RC_NAME ${target})
    set(QORM_RC_FILE ${target}.dll)
    set(QORM_RC_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/module/Version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/module/DllMain.cpp ${rc})
    if(MSVC)
        # /DEBUG writes the PDB and would otherwise keep unreferenced code.
        target_link_options(${target} PRIVATE /DEBUG /OPT:REF /OPT:ICF)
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
# stripped and names that file in its debug link.
function(qorm_install_debug_files)
    foreach(target IN LISTS ARGN)
        if(MSVC)
            install(FILES $<TARGET_PDB_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}
                COMPONENT Runtime)
            continue()
        endif()
        install(CODE "
            set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
            set(dll $<TARGET_FILE_NAME:${target}>)
            execute_process(COMMAND ${CMAKE_OBJCOPY} --only-keep-debug \${dll} \${dll}.debug
                WORKING_DIRECTORY \${bin} COMMAND_ERROR_IS_FATAL ANY)
            execute_process(COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=\${dll}.debug \${dll}
                WORKING_DIRECTORY \${bin} COMMAND_ERROR_IS_FATAL ANY)
            " COMPONENT Runtime)
    endforeach()
endfunction()
