# Builds the two DLLs once more from the same sources, with the same
# toolchain and build type, into WORK_DIR, and checks that each comes out
# byte for byte as BUILD_DIR's copy, and that neither copy names the folder
# of the sources or of either build.
#
# With SAME_FOLDER, WORK_DIR is built twice and its two builds are compared
# instead: clang-cl 14 and lld-link record the build folder in each PDB (the
# objects' absolute names and command lines), and a reproducible DLL names
# its PDB by a hash of the PDB's contents.
#
# cmake -D SOURCE_DIR=<project> -D BUILD_DIR=<this build> -D WORK_DIR=<folder>
#       -D GENERATOR=<generator> -D "OPTIONS=<-D option>;..." -D "DLLS=<name>;..."
#       [-D SAME_FOLDER=ON] -P BuildElsewhere.cmake
cmake_minimum_required(VERSION 3.25)

function(build)
    file(REMOVE_RECURSE ${WORK_DIR})
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
            ${OPTIONS} -DBUILD_TESTING=OFF -DQORM_BUILD_EXAMPLES=OFF -DQORM_BUILD_BENCHMARKS=OFF
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} OUTPUT_QUIET
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(reference ${BUILD_DIR}/bin)
if(SAME_FOLDER)
    build()
    set(reference ${WORK_DIR}-first)
    file(REMOVE_RECURSE ${reference})
    file(COPY ${WORK_DIR}/bin/ DESTINATION ${reference})
endif()
build()

foreach(dll IN LISTS DLLS)
    set(ours ${reference}/${dll})
    set(theirs ${WORK_DIR}/bin/${dll})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ours} ${theirs}
        RESULT_VARIABLE differ)
    if(differ)
        message(SEND_ERROR "${dll} differs between ${reference} and ${WORK_DIR}/bin")
    endif()
    foreach(file IN ITEMS ${BUILD_DIR}/bin/${dll} ${theirs})
        file(STRINGS ${file} paths REGEX "(${SOURCE_DIR}|${BUILD_DIR}|${WORK_DIR})")
        if(paths)
            message(SEND_ERROR "${file} names the machine's folders: ${paths}")
        endif()
    endforeach()
endforeach()
