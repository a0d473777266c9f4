# Turns Wine's crash debugger on in the prefix that EMULATOR runs programs
# in, as a prefix made elsewhere may have it, then runs CRASH through
# EMULATOR again and again: every run must fail. With the debugger racing
# the crash for its exit status, about one run in four exits 0.
#
# cmake -D "EMULATOR=<command>" -D CRASH=<exe> -P CrashesFailInAnyPrefix.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${EMULATOR} reg add
        "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug"
        /v Debugger /d "winedbg --auto %ld %ld" /f
    OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(runs 20)
foreach(run RANGE 1 ${runs})
    execute_process(COMMAND ${EMULATOR} ${CRASH} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
        message(FATAL_ERROR "run ${run} of ${runs} of a crashing program exited 0")
    endif()
endforeach()
message(STATUS "${runs} runs of a crashing program failed (${rc})")
