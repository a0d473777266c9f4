# The flags that Debian builds its own packages with, as dpkg-buildflags
# gives them with every hardening feature on (QORM_DEBIAN_BUILD_FLAGS, which
# the preset "package" sets), for every target of the project, what ships
# and what tests it alike: on Debian 12 the stack protector for each
# function with an array or an address taken, the checked forms of the C
# library's string and memory calls, and read-only relocations bound at load
# (-z relro, -z now). The build type keeps its own optimisation level,
# Release's -O3, at which the speed table is measured, so dpkg's -O2 is left
# out. dpkg's path map names the folder that dpkg-buildflags runs in, which
# here is wherever cmake was started, so the build maps its own folders
# instead, as the DLLs' do: the packages hold no path of the machine that
# built them, and two builds of one commit in any two folders give the same
# packages.
find_program(QORM_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

# qorm_dpkg_buildflags(<name> <out>): one of dpkg-buildflags' variables, as a list.
function(qorm_dpkg_buildflags name out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env
            "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
            DEB_CXXFLAGS_MAINT_STRIP=-O2
            ${QORM_DPKG_BUILDFLAGS} --get ${name}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

qorm_dpkg_buildflags(CPPFLAGS cppflags)
qorm_dpkg_buildflags(CXXFLAGS cxxflags)
qorm_dpkg_buildflags(LDFLAGS ldflags)
set(QORM_DEBIAN_COMPILE_OPTIONS ${cppflags} ${cxxflags} ${QORM_DEBUG_PATH_OPTIONS})
set(QORM_DEBIAN_LINK_OPTIONS ${ldflags})
string(JOIN " " flags ${QORM_DEBIAN_COMPILE_OPTIONS} ${QORM_DEBIAN_LINK_OPTIONS})
message(STATUS "Debian's build flags: ${flags}")

# qorm_target_debian_flags(<target>): Debian's flags, ahead of the target's own.
function(qorm_target_debian_flags target)
    target_compile_options(${target} BEFORE PRIVATE ${QORM_DEBIAN_COMPILE_OPTIONS})
    target_link_options(${target} BEFORE PRIVATE ${QORM_DEBIAN_LINK_OPTIONS})
endfunction()
