# qorm_warnings(<target>): the warning flags every target of this project
# uses. CMAKE_COMPILE_WARNING_AS_ERROR, which the presets set, makes them
# errors.
function(qorm_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
