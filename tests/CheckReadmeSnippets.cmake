# Fails unless every C++ snippet of the README stands, line for line, in
# the sample it comes from, so that the snippets compile and run as part of
# that sample.
#
# cmake -D README=<README.md> -D SAMPLE=<examples/round_trip.cpp> -P CheckReadmeSnippets.cmake
cmake_minimum_required(VERSION 3.25)

# CMake lists split at semicolons, which C++ is full of.
function(read_without_semicolons file out)
    file(READ ${file} text)
    string(REPLACE ";" "<semicolon>" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_without_semicolons(${SAMPLE} sample)
read_without_semicolons(${README} readme)
string(REGEX MATCHALL "```cpp\n[^`]*```" snippets "${readme}")
list(LENGTH snippets count)
if(count EQUAL 0)
    message(FATAL_ERROR "${README} holds no C++ snippet")
endif()
foreach(snippet IN LISTS snippets)
    string(REGEX REPLACE "^```cpp\n(.*)```$" "\\1" code "${snippet}")
    string(FIND "${sample}" "${code}" at)
    if(at EQUAL -1)
        string(REPLACE "<semicolon>" ";" code "${code}")
        message(SEND_ERROR "this README snippet is not part of ${SAMPLE}:\n${code}")
    endif()
endforeach()
message(STATUS "${count} README snippets checked against ${SAMPLE}")
