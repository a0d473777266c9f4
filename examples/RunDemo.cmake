# Runs qorm_demo for one case and checks its exit code, its standard output
# and its standard error, each exactly.
#
#   cmake -DEMULATOR=<emulator, or empty> -DDEMO=<path of qorm_demo> -DCASE=<case>
#         -P RunDemo.cmake
#
# Cases: default, arguments, invalid_utf8, unsendable_arguments, command_line.

# A cross build's program runs through its emulator. The CR LF line ends of
# a Windows program compare as line feeds: execute_process drops the CR of
# each CR LF. A run that does not end (a server started by mistake, say)
# fails as its own case.
set(demo ${EMULATOR} ${DEMO})
set(capture TIMEOUT 120 RESULT_VARIABLE exit_code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)

# Compares the last run with what it should have given; reports every
# mismatching run, not only the first.
function(check_run label expected_exit expected_stdout expected_stderr)
    if(NOT exit_code STREQUAL expected_exit OR NOT stdout STREQUAL expected_stdout
       OR NOT stderr STREQUAL expected_stderr)
        message(SEND_ERROR "${label}\n"
            "exit code: ${exit_code} (expected ${expected_exit})\n"
            "stdout:\n${stdout}\nexpected:\n${expected_stdout}\n"
            "stderr:\n${stderr}\nexpected:\n${expected_stderr}")
    endif()
endfunction()

# The two lines of an exchange that succeeds: the answering side prints the
# request it received, the requesting side the response.
function(exchange_output out action)
    list(LENGTH ARGN count)
    set(request "action: ${action} parameterCount: ${count} parameters: ")
    set(response "status: OK resultCount: ${count} results: ")
    foreach(parameter IN LISTS ARGN)
        string(APPEND request " | ${parameter}")
        string(APPEND response " | applied ${parameter}")
    endforeach()
    set(${out} "${request}\n${response}\n" PARENT_SCOPE)
endfunction()

# "226-130" -> the two bytes E2 82, which need not be valid UTF-8.
function(bytes_from_codes out codes)
    string(REPLACE "-" ";" codes "${codes}")
    string(ASCII ${codes} bytes)
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "default")
    execute_process(COMMAND ${demo} ${capture})
    exchange_output(expected configure port=5020 protocol=tcp)
    check_run("no arguments" 0 "${expected}" "")

elseif(CASE STREQUAL "arguments")
    # The first and last code points of each UTF-8 length, and those next to
    # the surrogate range.
    set(edges)
    foreach(codes IN ITEMS 194-128 223-191 224-160-128 237-159-191 238-128-128
                           239-191-191 240-144-128-128 244-143-191-191)
        bytes_from_codes(character ${codes})
        string(APPEND edges "${character}")
    endforeach()
    # Longer than one read of the receiving side, so it arrives in pieces,
    # some of them cutting a character in two.
    string(REPEAT "é€𝄞" 2000 long)
    set(parameters "héllo" "clef=𝄞" "edges=[${edges}]" "long=${long}")
    execute_process(COMMAND ${demo} enable ${parameters} ${capture})
    exchange_output(expected enable ${parameters})
    # U+0080, the first of them, is a C1 control, which is printed escaped.
    bytes_from_codes(c1 194-128)
    string(REPLACE "[${c1}" "[\\x80" expected "${expected}")
    check_run("action and parameters from the command line" 0 "${expected}" "")

elseif(CASE STREQUAL "invalid_utf8")
    # Byte 255, a stray continuation byte, overlong forms of each length, a
    # surrogate, a code point above U+10FFFF, a sequence cut short at the
    # end and one broken by an ASCII byte.
    foreach(codes IN ITEMS 255 128 192-175 224-128-175 240-128-128-175 237-160-128
                           244-144-128-128 226-130 226-40-161)
        bytes_from_codes(bytes ${codes})
        execute_process(COMMAND ${demo} configure "port=5020${bytes}" ${capture})
        check_run("bytes ${codes} in a parameter" 1 ""
            "qorm_demo: error: argument 2 is not valid UTF-8\n")
    endforeach()

elseif(CASE STREQUAL "unsendable_arguments")
    # Each is refused before anything is sent: port 1 has no server, so a
    # request that got as far as connecting would fail otherwise.
    # U+3000 is white space to the library, though not to every iswspace.
    foreach(action IN ITEMS "" " " "\t " "　")
        execute_process(COMMAND ${demo} "${action}" port=5020 ${capture})
        check_run("a blank action" 1 "" "qorm_demo: error: the action must not be blank\n")
        execute_process(COMMAND ${demo} send --port 1 "${action}" ${capture})
        check_run("send: a blank action" 1 "" "qorm_demo: error: the action must not be blank\n")
    endforeach()
    execute_process(COMMAND ${demo} configure port=5020 "" ${capture})
    check_run("an empty parameter" 1 "" "qorm_demo: error: parameter 2 must not be blank\n")
    execute_process(COMMAND ${demo} send --port 1 configure " \t" port=5020 ${capture})
    check_run("send: a blank parameter" 1 ""
        "qorm_demo: error: parameter 1 must not be blank\n")
    execute_process(COMMAND ${demo} configure "port=\n5020" ${capture})
    check_run("a line feed in a parameter" 1 ""
        "qorm_demo: error: argument 2 holds a line feed\n")
    execute_process(COMMAND ${demo} send --port 1 "con\nfigure" ${capture})
    check_run("send: a line feed in the action" 1 ""
        "qorm_demo: error: argument 4 holds a line feed\n")

elseif(CASE STREQUAL "command_line")
    execute_process(COMMAND ${demo} --help ${capture})
    string(FIND "${stdout}" "usage: qorm_demo [ACTION [PARAMETER...]]
       qorm_demo serve [--port N] [--timeout SECONDS] [--max-connections N]
                       [--max-items N] [--max-bytes N]
       qorm_demo send --port N [--timeout SECONDS] ACTION [PARAMETER...]
" at)
    if(NOT exit_code EQUAL 0 OR NOT at EQUAL 0 OR NOT stderr STREQUAL "")
        message(SEND_ERROR "--help gave ${exit_code}, stdout:\n${stdout}\nstderr:\n${stderr}")
    endif()
    set(usage "${stdout}")

    foreach(arguments IN ITEMS "serve;--help" "send;--help" "send;--port;1;--help"
                               "serve;--timeout;1;--help")
        execute_process(COMMAND ${demo} ${arguments} ${capture})
        check_run("${arguments}" 0 "${usage}" "")
    endforeach()
    # After ACTION an option is a parameter like any other.
    execute_process(COMMAND ${demo} configure --help ${capture})
    exchange_output(expected configure --help)
    check_run("--help after the action" 0 "${expected}" "")

    # Each mistake is named on the first line, and the usage follows. A row:
    # the arguments with "|" between them, then the mistake.
    set(range "--port takes a number from 0 to 65535")
    set(mistakes
        "--bogus"                          "unknown option '--bogus'"
        "-h"                               "unknown option '-h'"
        "serve|--bogus"                    "unknown option '--bogus'"
        "send|--port|1|--bogus|configure"  "unknown option '--bogus'"
        "serve|configure"                  "serve takes no argument 'configure'"
        "serve|--port"                     "--port needs a number"
        "serve|--port|65536"               "${range}, not '65536'"
        "serve|--port|-1"                  "${range}, not '-1'"
        "serve|--port|12abc"               "${range}, not '12abc'"
        "serve|--timeout|0"                "--timeout takes a number from 1 to 2147483647, not '0'"
        "serve|--max-connections|0"        "--max-connections takes a number from 1 to 2147483647, not '0'"
        "serve|--max-items|2147483648"     "--max-items takes a number from 0 to 2147483647, not '2147483648'"
        "serve|--max-bytes|0"              "--max-bytes takes a number from 1 to 18446744073709551615, not '0'"
        "serve|--max-bytes"                "--max-bytes needs a number"
        "send|--port| 1|configure"         "${range}, not ' 1'"
        "send|configure"                   "send needs --port"
        "send|--port|1"                    "send needs an action"
        "--port|1|configure"               "--port goes with serve or send"
        "--timeout|1|configure"            "--timeout goes with serve or send"
        "send|--port|1|--max-items|1|x"    "--max-items goes with serve"
        "--max-bytes|9"                    "--max-bytes goes with serve")
    while(mistakes)
        list(POP_FRONT mistakes arguments mistake)
        string(REPLACE "|" ";" arguments "${arguments}")
        execute_process(COMMAND ${demo} ${arguments} ${capture})
        check_run("${arguments}" 2 "" "qorm_demo: error: ${mistake}\n${usage}")
    endwhile()
    # An empty argument does not survive a list.
    execute_process(COMMAND ${demo} serve --port "" ${capture})
    check_run("an empty port" 2 "" "qorm_demo: error: ${range}, not ''\n${usage}")

else()
    message(FATAL_ERROR "unknown case '${CASE}'")
endif()
