# qorm_windows_dll(<target> <description>): what each of the project's DLLs
# carries on Windows: the plain file name the loader and hosts look for, the
# shared entry callback, and a version resource from project(VERSION).
function(qorm_windows_dll target description)
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    set(QORM_RC_NAME ${target})
    set(QORM_RC_FILE ${target}.dll)
    set(QORM_RC_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/module/Version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/module/DllMain.cpp ${rc})
endfunction()

# qorm_install_stripped(<target>...): after the DLLs' own install rules,
# strips each installed DLL and puts its debug information in a file of its
# own beside it, which the DLL names in its debug link for debuggers.
function(qorm_install_stripped)
    foreach(target IN LISTS ARGN)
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
