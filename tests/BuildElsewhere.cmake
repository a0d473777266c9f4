# Builds the project once more from BUILD_DIR's sources, with its
# generator and the given options, into WORK_DIR, nested-builds/elsewhere
# in BUILD_DIR, and checks that each file that FILES names (globs in a
# build folder) comes out byte for byte as BUILD_DIR's copy, and that
# neither copy names the folder of the sources or of either build.
#
# With SAME_FOLDER, WORK_DIR is built twice and its two builds are compared
# instead: clang-cl 14 and lld-link record the build folder in each PDB (the
# objects' absolute names and command lines), and a reproducible DLL names
# its PDB by a hash of the PDB's contents.
#
# cmake -D BUILD_DIR=<this build> -D "OPTIONS=<-D option>;..." -D "FILES=<glob>;..."
#       [-D SAME_FOLDER=ON] -P BuildElsewhere.cmake
cmake_minimum_required(VERSION 3.25)

load_cache(${BUILD_DIR} READ_WITH_PREFIX "" CMAKE_HOME_DIRECTORY CMAKE_GENERATOR)
set(SOURCE_DIR ${CMAKE_HOME_DIRECTORY})
set(WORK_DIR ${BUILD_DIR}/nested-builds/elsewhere)

function(build)
    file(REMOVE_RECURSE ${WORK_DIR})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${CMAKE_GENERATOR}
            ${OPTIONS} -DBUILD_TESTING=OFF -DQORM_BUILD_EXAMPLES=OFF -DQORM_BUILD_BENCHMARKS=OFF
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} OUTPUT_QUIET
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(reference ${BUILD_DIR})
if(SAME_FOLDER)
    build()
    set(reference ${WORK_DIR}-first)
    file(REMOVE_RECURSE ${reference})
    file(RENAME ${WORK_DIR} ${reference})
endif()
build()

foreach(glob IN LISTS FILES)
    file(GLOB files RELATIVE ${reference} ${reference}/${glob})
    if(NOT files)
        message(SEND_ERROR "${reference} holds no ${glob}")
    endif()
    foreach(file IN LISTS files)
        set(ours ${reference}/${file})
        set(theirs ${WORK_DIR}/${file})
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ours} ${theirs}
            RESULT_VARIABLE differ)
        if(differ)
            message(SEND_ERROR "${file} differs between ${reference} and ${WORK_DIR}")
        endif()
        foreach(copy IN ITEMS ${BUILD_DIR}/${file} ${theirs})
            file(STRINGS ${copy} paths REGEX "(${SOURCE_DIR}|${BUILD_DIR}|${WORK_DIR})")
            if(paths)
                message(SEND_ERROR "${copy} names the machine's folders: ${paths}")
            endif()
        endforeach()
    endforeach()
endforeach()
