# qorm_warnings(<target>): the warning and language flags every target of
# this project uses, by compiler family. CMAKE_COMPILE_WARNING_AS_ERROR,
# which the presets set, makes the warnings errors.
function(qorm_warnings target)
    if(MSVC)
        # Standard conformance, C++ exceptions only, sources read as UTF-8.
        target_compile_options(${target} PRIVATE /W4 /permissive- /EHsc /utf-8)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    endif()
endfunction()
