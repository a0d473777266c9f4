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
