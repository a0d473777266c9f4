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
