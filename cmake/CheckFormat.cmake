# Fails when a C++ source or header of the project, or the README's host
# (SAMPLE, as the build wrote it out), differs from what clang-format makes
# of it, and names each one that does.
#
# cmake -D CLANG_FORMAT=<clang-format> -D SOURCE_DIR=<project> -D SAMPLE=<file>
#       -P CheckFormat.cmake
cmake_minimum_required(VERSION 3.25)

set(files ${SAMPLE})
foreach(dir IN ITEMS include src module devservice tests bench fuzz examples)
    file(GLOB_RECURSE found ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
endforeach()
execute_process(
    COMMAND ${CLANG_FORMAT} --style=file:${SOURCE_DIR}/.clang-format --dry-run --Werror ${files}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "not formatted as .clang-format asks:\n${report}")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted as .clang-format asks")
