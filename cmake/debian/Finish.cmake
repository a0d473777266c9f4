# Run by CPack after it wrote the Debian packages (CPACK_POST_BUILD_SCRIPTS):
# finishes each package as Debian's own tools make one, where CPack cannot.
# It marks each package Multi-Arch: same, so that the libraries of two
# architectures install side by side; removes the maintainer scripts that
# CPack writes to call ldconfig, which the runtime package's trigger already
# does; adds the files that only a Debian package holds, so that a plain
# install of the build gets none of them; writes the runtime package's
# symbols file; gives the -dbgsym package what debhelper gives one; and
# lists every file in md5sums by its path in the package.
cmake_minimum_required(VERSION 3.25)

# The packages are dated by the commit that they are built from, or where
# there is no commit to ask, a build from an archive of the sources, by the
# SOURCE_DATE_EPOCH that the caller sets to the release's date: the
# changelog's entry and the time of every file, so that two builds of one
# commit give the same packages. dpkg-deb only lowers later times to it,
# and a reused build folder holds files made before the latest commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "the sources are no git checkout: set SOURCE_DATE_EPOCH to the "
            "release's date, in seconds since 1970")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
string(TIMESTAMP QORM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# qorm_mark_multiarch(<tree>)
function(qorm_mark_multiarch tree)
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "(^|\n)Architecture: ([^\n]+)\n" "\\1Architecture: \\2\nMulti-Arch: same\n"
        control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}")
endfunction()

# qorm_drop_ldconfig_scripts(<tree>): fails on a script that does more.
function(qorm_drop_ldconfig_scripts tree)
    foreach(script IN ITEMS postinst postrm)
        if(EXISTS ${tree}/DEBIAN/${script})
            file(READ ${tree}/DEBIAN/${script} text)
            string(REGEX REPLACE
                "#[^\n]*|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]" ""
                rest "${text}")
            if(NOT rest STREQUAL "")
                message(FATAL_ERROR "${tree}: its ${script} does more than call ldconfig:\n${text}")
            endif()
            file(REMOVE ${tree}/DEBIAN/${script})
        endif()
    endforeach()
endfunction()

# qorm_add_debian_files(<tree> <package>): Debian wants a changelog in each
# package's documentation folder, compressed at the highest level and
# without a time stamp, and named for a package with a Debian revision.
# The packages are not uploaded to Debian, so their first entry closes no
# request-for-packaging bug, and an override says so to lintian.
function(qorm_add_debian_files tree package)
    set(doc ${tree}/usr/share/doc/${package})
    file(MAKE_DIRECTORY ${doc} ${tree}/usr/share/lintian/overrides)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/changelog.in ${doc}/changelog.Debian @ONLY)
    execute_process(COMMAND gzip -9 -n ${doc}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
    file(WRITE ${tree}/usr/share/lintian/overrides/${package}
        "# Not uploaded to Debian: no request-for-packaging bug to close.\n"
        "${package}: initial-upload-closes-no-bugs\n")
endfunction()

# qorm_finish_debug_package(<tree> <package>): as debhelper makes a -dbgsym
# package: its documentation folder is a link to that of the package whose
# debug information it holds, on which it depends, and its debug files are
# data, which nothing runs.
function(qorm_finish_debug_package tree package)
    string(REGEX REPLACE "-dbgsym$" "" served ${package})
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${served} ${tree}/usr/share/doc/${package} SYMBOLIC)
    file(GLOB_RECURSE debug_files ${tree}/usr/lib/debug/*)
    file(CHMOD ${debug_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# qorm_write_symbols(<tree> <package>): the symbols file of a package with
# shared libraries, as dh_makeshlibs writes one where no list is kept by
# hand: every symbol that the libraries export, each from this upstream
# version on, which asks of dependents what the shlibs file asks.
# dpkg-shlibdeps takes it in place of shlibs, and the package that hosts
# build against names each library's build dependency.
function(qorm_write_symbols tree package)
    set(symbols ${tree}/DEBIAN/symbols)
    execute_process(COMMAND dpkg-gensymbols -q -p${package} -P${tree} -v${CPACK_PACKAGE_VERSION}
            -O${symbols}
        COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${symbols} text)
    string(REGEX REPLACE "(^|\n)([^ \n][^\n]*)"
        "\\1\\2\n* Build-Depends-Package: ${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}" text "${text}")
    file(WRITE ${symbols} "${text}")
endfunction()

# qorm_write_md5sums(<tree>): every file but the links, sorted by path.
function(qorm_write_md5sums tree)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
    list(FILTER files EXCLUDE REGEX "^DEBIAN/")
    list(SORT files)
    set(sums "")
    foreach(file IN LISTS files)
        if(NOT IS_SYMLINK ${tree}/${file})
            file(MD5 ${tree}/${file} md5)
            string(APPEND sums "${md5}  ${file}\n")
        endif()
    endforeach()
    file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
endfunction()

foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package_file MATCHES "\\.d?deb$")
        continue()
    endif()
    get_filename_component(name ${package_file} NAME)
    string(REGEX REPLACE "_.*" "" package ${name})
    set(tree ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/finish/${name})
    file(REMOVE_RECURSE ${tree})
    file(MAKE_DIRECTORY ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${package_file} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    qorm_mark_multiarch(${tree})
    qorm_drop_ldconfig_scripts(${tree})
    if(EXISTS ${tree}/DEBIAN/shlibs)
        qorm_write_symbols(${tree} ${package})
    endif()
    if(package_file MATCHES "\\.deb$")
        qorm_add_debian_files(${tree} ${package})
    else()
        qorm_finish_debug_package(${tree} ${package})
    endif()
    qorm_write_md5sums(${tree})
    execute_process(COMMAND find ${tree}
            -exec touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} {} +
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package_file}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
