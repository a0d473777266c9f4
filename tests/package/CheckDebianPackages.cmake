# Checks the Debian packages in DIR: the runtime holds both libraries,
# stripped and hardened, a symbols file that lists what both export, and a
# changelog dated by the commit; the -dbgsym package holds their debug
# information; the development package depends on the runtime of the same
# version and holds a pkg-config file with plain /usr paths and the API
# reference for hosts (the README and the headers), and nothing of the
# sibling that hosts never use; both are Multi-Arch: same; dependents of
# the runtime ask for this version or newer; and lintian finds no error or
# warning in any of the three but the missing copyright file, which waits
# for the owner's choice of licence.
cmake_minimum_required(VERSION 3.25)

function(package_file name suffix out)
    file(GLOB found ${DIR}/${name}_${DEBIAN_VERSION}_*.${suffix})
    if(NOT found)
        message(FATAL_ERROR "no ${name}_${DEBIAN_VERSION}_*.${suffix} in ${DIR}")
    endif()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(field deb name out)
    execute_process(COMMAND dpkg-deb --field ${deb} ${name}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

package_file(${RUNTIME} deb runtime)
package_file(${DEVELOPMENT} deb development)
package_file(${RUNTIME}-dbgsym ddeb dbgsym)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/runtime ${WORK_DIR}/development ${WORK_DIR}/dbgsym)
execute_process(COMMAND dpkg-deb -x ${runtime} ${WORK_DIR}/runtime COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-deb -x ${development} ${WORK_DIR}/development COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-deb -x ${dbgsym} ${WORK_DIR}/dbgsym COMMAND_ERROR_IS_FATAL ANY)
foreach(lib QormSocketPortConfigData QormDevService)
    file(GLOB_RECURSE shipped ${WORK_DIR}/runtime/lib${lib}.so.${VERSION})
    if(NOT shipped)
        message(SEND_ERROR "${runtime} lacks lib${lib}.so.${VERSION}")
        continue()
    endif()
    execute_process(COMMAND readelf -S --wide ${shipped} OUTPUT_VARIABLE sections)
    if(sections MATCHES "\\.debug_info")
        message(SEND_ERROR "lib${lib}.so.${VERSION} is shipped with its debug information")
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
    set(debug_file ${WORK_DIR}/dbgsym/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    if(NOT EXISTS ${debug_file})
        message(SEND_ERROR "${dbgsym} lacks the debug information of lib${lib}.so.${VERSION}")
        continue()
    endif()
    # Debug information is data, which nothing runs.
    execute_process(COMMAND stat -c %a ${debug_file} OUTPUT_VARIABLE mode
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT mode STREQUAL "644")
        message(SEND_ERROR "the debug information of lib${lib}.so.${VERSION} has mode ${mode}, not 644")
    endif()
endforeach()

field(${development} Depends depends)
if(NOT depends MATCHES "(^|, )${RUNTIME} \\(= ${DEBIAN_VERSION}\\)")
    message(SEND_ERROR "${DEVELOPMENT} depends on '${depends}', not on ${RUNTIME} (= ${DEBIAN_VERSION})")
endif()
field(${runtime} Depends depends)
if(NOT depends MATCHES "libstdc\\+\\+6")
    message(SEND_ERROR "${RUNTIME} depends on '${depends}', which dpkg-shlibdeps did not fill in")
endif()
foreach(deb IN ITEMS ${runtime} ${development})
    field(${deb} Multi-Arch multiarch)
    if(NOT multiarch STREQUAL "same")
        message(SEND_ERROR "${deb} is Multi-Arch: '${multiarch}', not same")
    endif()
endforeach()
execute_process(COMMAND dpkg-deb --info ${runtime} shlibs OUTPUT_VARIABLE shlibs
    COMMAND_ERROR_IS_FATAL ANY)
if(NOT shlibs MATCHES "libQormSocketPortConfigData 1 ${RUNTIME} \\(>= ${DEBIAN_VERSION}\\)")
    message(SEND_ERROR "${RUNTIME}'s shlibs do not let later releases serve:\n${shlibs}")
endif()

# The changelog is dated by the commit that the packages come from, where
# no SOURCE_DATE_EPOCH says otherwise.
set(commit_time "$ENV{SOURCE_DATE_EPOCH}")
if(commit_time STREQUAL "")
    execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE commit_time
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND gzip -dc ${WORK_DIR}/runtime/usr/share/doc/${RUNTIME}/changelog.Debian.gz
    OUTPUT_FILE ${WORK_DIR}/changelog COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-parsechangelog -l ${WORK_DIR}/changelog -S Timestamp
    OUTPUT_VARIABLE changelog_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT changelog_time STREQUAL commit_time)
    message(SEND_ERROR "the changelog is dated ${changelog_time}, its commit ${commit_time}")
endif()

# The symbols file names every symbol of both libraries, and nothing else.
execute_process(COMMAND dpkg-deb --control ${runtime} ${WORK_DIR}/runtime-control
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-gensymbols -c4 -p${RUNTIME} -P${WORK_DIR}/runtime -v${VERSION}
        -I${WORK_DIR}/runtime-control/symbols -O${WORK_DIR}/symbols
    RESULT_VARIABLE differ OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(differ)
    message(SEND_ERROR "${RUNTIME}'s symbols file does not match its libraries:\n${report}")
endif()

file(GLOB_RECURSE pc ${WORK_DIR}/development/*/QormSocketPortConfigData.pc)
file(READ "${pc}" pc)
if(NOT pc MATCHES "(^|\n)prefix=/usr\n" OR pc MATCHES "pcfiledir")
    message(SEND_ERROR "the packaged pkg-config file does not name /usr plainly:\n${pc}")
endif()
set(reference ${WORK_DIR}/development/usr/share/doc/${DEVELOPMENT}/html)
if(NOT EXISTS ${reference}/index.html)
    message(SEND_ERROR "${DEVELOPMENT} lacks the API reference")
endif()
# The README is the reference's one page of prose, its main page.
file(GLOB pages RELATIVE ${reference} ${reference}/md_*.html)
if(pages)
    message(SEND_ERROR "the API reference holds the contributors' pages: ${pages}")
endif()
file(GLOB_RECURSE sibling RELATIVE ${WORK_DIR}/development
    ${WORK_DIR}/development/*StringUtil.h ${WORK_DIR}/development/*libQormDevService.so)
if(sibling)
    message(SEND_ERROR "${DEVELOPMENT} ships what no host uses: ${sibling}")
endif()

execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${runtime} ${development} ${dbgsym}
    OUTPUT_VARIABLE report ERROR_VARIABLE report)
message(STATUS "lintian:\n${report}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]+" findings "${report}")
list(FILTER findings EXCLUDE REGEX ": no-copyright-file$")
if(findings)
    message(SEND_ERROR "lintian errors and warnings:${findings}")
endif()
