# A host's objects call each member of the module through the import table,
# as __imp_<member>: the headers declare the classes dllimport for hosts.
# Without it, calls would still link, through thunks the linker adds.
#   cmake -D NM=<llvm-nm> -D OBJECTS=<object>... -P HostImports.cmake
foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND ${NM} --undefined-only --just-symbol-name ${object}
        OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]*qorm[^\n]*" members "${symbols}")
    if(NOT members)
        message(SEND_ERROR "${object} calls nothing of the module")
    endif()
    list(FILTER members EXCLUDE REGEX "^__imp_")
    if(members)
        list(JOIN members "\n  " members)
        message(SEND_ERROR "${object} calls these without the import table:\n  ${members}")
    endif()
endforeach()
