# Run by CPack after it wrote the Debian packages (CPACK_POST_BUILD_SCRIPTS):
# marks each package Multi-Arch: same, which CPack cannot say, so that the
# libraries of two architectures install side by side, and removes the
# maintainer scripts that CPack writes to call ldconfig, which the runtime
# package's trigger already does.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.d?deb$")
        continue()
    endif()
    get_filename_component(name ${package} NAME)
    set(tree ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/finish/${name})
    file(REMOVE_RECURSE ${tree})
    file(MAKE_DIRECTORY ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "(^|\n)Architecture: ([^\n]+)\n" "\\1Architecture: \\2\nMulti-Arch: same\n"
        control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
    foreach(script IN ITEMS postinst postrm)
        if(EXISTS ${tree}/DEBIAN/${script})
            file(READ ${tree}/DEBIAN/${script} text)
            string(REGEX REPLACE
                "#[^\n]*|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]" ""
                rest "${text}")
            if(NOT rest STREQUAL "")
                message(FATAL_ERROR "${name}: its ${script} does more than call ldconfig:\n${text}")
            endif()
            file(REMOVE ${tree}/DEBIAN/${script})
        endif()
    endforeach()
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
