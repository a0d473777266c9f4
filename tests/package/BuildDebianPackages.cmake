# Builds the Debian packages as a Debian developer does, with
# dpkg-buildpackage -us -uc -b, from the git archive ARCHIVE unpacked in an
# empty WORK_DIR, where the packages land beside the sources. With
# SOURCE_DIR it first writes ARCHIVE of what git tracks there, with the
# edits not yet committed. With UMASK the sources are unpacked and built
# under that umask (dh sets 0022 for its own steps, not for the sources);
# with CHECKOUT, WORK_DIR is a git checkout of its own,
# whose one commit is of another date; with REFERENCE the packages must
# come out byte for byte as the ones there.
#
# cmake -D ARCHIVE=<tar> [-D SOURCE_DIR=<checkout>] -D WORK_DIR=<folder>
#       [-D UMASK=<mask>] [-D CHECKOUT=ON] [-D REFERENCE=<folder>] -P BuildDebianPackages.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
    execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
if(CHECKOUT)
    run(git init -q ${WORK_DIR})
    file(WRITE ${WORK_DIR}/README "A checkout that holds the sources.\n")
    run(git -C ${WORK_DIR} add README)
    run(${CMAKE_COMMAND} -E env GIT_AUTHOR_DATE=@1000000000 GIT_COMMITTER_DATE=@1000000000
        git -C ${WORK_DIR} -c user.name=CI -c user.email=ci@invalid commit -q -m "Another date")
endif()

# git stash create writes the uncommitted edits as a commit and names it,
# and names nothing where there are none.
if(SOURCE_DIR)
    execute_process(COMMAND git -C ${SOURCE_DIR} stash create
        OUTPUT_VARIABLE tree OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(tree STREQUAL "")
        set(tree HEAD)
    endif()
    run(git -C ${SOURCE_DIR} archive -o ${ARCHIVE} ${tree})
endif()

if(NOT UMASK)
    set(UMASK 0022)
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
run(sh -c "umask ${UMASK} && mkdir qormsocketportconfigdata && cd qormsocketportconfigdata \
&& tar -x --no-same-permissions -f '${ARCHIVE}' && exec dpkg-buildpackage -us -uc -b -j${cores}"
    WORKING_DIRECTORY ${WORK_DIR})

if(NOT REFERENCE)
    return()
endif()
file(GLOB ours RELATIVE ${REFERENCE} ${REFERENCE}/*.deb)
file(GLOB theirs RELATIVE ${WORK_DIR} ${WORK_DIR}/*.deb)
if(NOT ours STREQUAL theirs)
    message(FATAL_ERROR "${REFERENCE} holds ${ours}, ${WORK_DIR} ${theirs}")
endif()
foreach(deb IN LISTS ours)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${REFERENCE}/${deb} ${WORK_DIR}/${deb}
        RESULT_VARIABLE differ)
    if(differ)
        message(SEND_ERROR "${deb} differs from the one in ${REFERENCE} "
            "(diffoscope ${REFERENCE}/${deb} ${WORK_DIR}/${deb})")
    endif()
endforeach()
