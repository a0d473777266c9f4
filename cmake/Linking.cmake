# qorm_no_undefined(<target>): the shared library must name every library it
# takes symbols from (-z defs), so a missing dependency fails its link, not
# a host's load. A sanitizer runtime linked statically into the executable,
# clang's default, leaves the libraries' references to it open by design, so
# builds with a sanitizer go without the check, as large projects do.
function(qorm_no_undefined target)
    if(NOT QORM_SANITIZE)
        target_link_options(${target} PRIVATE -Wl,-z,defs)
    endif()
endfunction()

# qorm_calls_without_plt(<target>): on ELF platforms, calls out of the
# target's objects into other shared libraries (the sibling, the C++
# runtime) jump through their GOT entries rather than through a PLT stub
# (-fno-plt). The module binds every import at load time (-z now), so the
# stub's lazy binding buys nothing and each call would pay its extra jump.
function(qorm_calls_without_plt target)
    if(NOT WIN32)
        target_compile_options(${target} PRIVATE -fno-plt)
    endif()
endfunction()
