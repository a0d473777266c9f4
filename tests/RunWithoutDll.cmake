# Runs a copy of PROGRAM, through the cross-compiling emulator, in a folder
# that holds the DLLs in KEEP but not MISSING, which the program imports.
# Passes when the run fails and names the missing DLL.
#
# cmake -D EMULATOR=<command> -D PROGRAM=<exe> -D "KEEP=<dll>;..."
#       -D MISSING=<name.dll> -D FOLDER=<scratch folder> -P RunWithoutDll.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(COPY ${PROGRAM} ${KEEP} DESTINATION ${FOLDER})
get_filename_component(name ${PROGRAM} NAME)
execute_process(COMMAND ${EMULATOR} ${FOLDER}/${name}
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(rc EQUAL 0)
    message(FATAL_ERROR "${name} ran without ${MISSING} and exited 0:\n${output}")
endif()
string(FIND "${output}" "${MISSING}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${name} failed (${rc}) without naming ${MISSING}:\n${output}")
endif()
message(STATUS "${name} failed (${rc}) and named ${MISSING}")
