# Checks the Debian packages in DIR against the project: debian/changelog
# names the version of project(VERSION), the copyright file states LICENSE
# and the descriptions begin with the project's; the runtime's libraries
# are hardened and their debug information is in the -dbgsym package by
# their build IDs; the -dev package holds a pkg-config file with plain /usr
# paths, the API reference for hosts (the README and the headers) and
# nothing of the sibling that hosts never use. Last, lintian --pedantic
# must find no error or warning in any of the three.
#
# cmake -D DIR=<folder> -D SOURCE_DIR=<sources> -D VERSION=<version>
#       -D "DESCRIPTION=<text>" -D WORK_DIR=<folder> -P CheckDebianPackages.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND dpkg-parsechangelog -l ${SOURCE_DIR}/debian/changelog -S Version
    OUTPUT_VARIABLE changelog_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT changelog_version STREQUAL VERSION)
    message(FATAL_ERROR "debian/changelog names version ${changelog_version}, "
        "project(VERSION) ${VERSION}: add a changelog entry (dch -v ${VERSION})")
endif()
# The License paragraph's text, its lines joined, is LICENSE.
file(READ ${SOURCE_DIR}/debian/copyright copyright)
file(READ ${SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "\nLicense: [^\n]*((\n [^\n]*)+)" _ "${copyright}")
string(REGEX REPLACE "\n " " " stated "${CMAKE_MATCH_1}")
string(STRIP "${stated}" stated)
string(STRIP "${license}" license)
if(NOT stated STREQUAL license)
    message(SEND_ERROR "debian/copyright states '${stated}', LICENSE '${license}'")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(GLOB debs ${DIR}/*_${VERSION}_*.deb)
set(runtime ${debs})
list(FILTER runtime EXCLUDE REGEX "-(dev|dbgsym)_")
file(GLOB development ${DIR}/*-dev_${VERSION}_*.deb)
file(GLOB dbgsym ${DIR}/*-dbgsym_${VERSION}_*.deb)
foreach(deb IN ITEMS runtime development dbgsym)
    if(NOT ${deb})
        message(FATAL_ERROR "no ${deb} package of version ${VERSION} in ${DIR}")
    endif()
    file(MAKE_DIRECTORY ${WORK_DIR}/${deb})
    execute_process(COMMAND dpkg-deb -x ${${deb}} ${WORK_DIR}/${deb} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(deb IN ITEMS ${runtime} ${development})
    execute_process(COMMAND dpkg-deb --field ${deb} Description
        OUTPUT_VARIABLE synopsis OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(FIND "${synopsis}" "${DESCRIPTION}" at)
    if(NOT at EQUAL 0)
        message(SEND_ERROR "${deb} is described as '${synopsis}', not as '${DESCRIPTION}'")
    endif()
endforeach()

foreach(lib QormSocketPortConfigData QormDevService)
    file(GLOB_RECURSE shipped ${WORK_DIR}/runtime/lib${lib}.so.${VERSION})
    if(NOT shipped)
        message(SEND_ERROR "${runtime} lacks lib${lib}.so.${VERSION}")
        continue()
    endif()
    # Debian's hardening, as the loader and the linker see it: relocations
    # read-only after load and bound at load, and a stack protector.
    foreach(check IN ITEMS "readelf -l -W|GNU_RELRO" "readelf -d -W|BIND_NOW"
                           "nm -D --undefined-only|__stack_chk_fail")
        string(REPLACE "|" ";" check "${check}")
        list(GET check 0 command)
        list(GET check 1 mark)
        separate_arguments(argv UNIX_COMMAND "${command}")
        execute_process(COMMAND ${argv} ${shipped} OUTPUT_VARIABLE output)
        if(NOT output MATCHES "${mark}")
            message(SEND_ERROR "lib${lib}.so.${VERSION} lacks ${mark} (${command})")
        endif()
    endforeach()
    execute_process(COMMAND readelf -n ${shipped} OUTPUT_VARIABLE notes)
    string(REGEX MATCH "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)" _ "${notes}")
    if(NOT EXISTS ${WORK_DIR}/dbgsym/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
        message(SEND_ERROR "${dbgsym} lacks the debug information of lib${lib}.so.${VERSION}")
    endif()
endforeach()

file(GLOB_RECURSE pc ${WORK_DIR}/development/*/QormSocketPortConfigData.pc)
file(READ "${pc}" pc)
if(NOT pc MATCHES "(^|\n)prefix=/usr\n" OR pc MATCHES "pcfiledir")
    message(SEND_ERROR "the packaged pkg-config file does not name /usr plainly:\n${pc}")
endif()
file(GLOB reference ${WORK_DIR}/development/usr/share/doc/*/html)
if(NOT EXISTS ${reference}/index.html)
    message(SEND_ERROR "${development} lacks the API reference")
endif()
# The README is the reference's one page of prose, its main page.
file(GLOB pages RELATIVE ${reference} ${reference}/md_*.html)
if(pages)
    message(SEND_ERROR "the API reference holds the contributors' pages: ${pages}")
endif()
file(GLOB_RECURSE sibling RELATIVE ${WORK_DIR}/development
    ${WORK_DIR}/development/*StringUtil.h ${WORK_DIR}/development/*libQormDevService.so)
if(sibling)
    message(SEND_ERROR "${development} ships what no host uses: ${sibling}")
endif()

execute_process(COMMAND lintian --pedantic --fail-on error,warning --tag-display-limit 0
        ${runtime} ${development} ${dbgsym}
    RESULT_VARIABLE failed)
if(failed)
    message(SEND_ERROR "lintian finds errors or warnings (${failed})")
endif()
