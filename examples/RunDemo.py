"""Runs qorm_demo: from its command line, checking its exit code and what it
prints, each exactly; and its serve and send against peers that this
project did not write, nc and Python's socket module, and against small
servers here that misbehave on purpose. Every wait is bounded, and every
process started here is ended, whatever happens.

    RunDemo.py CASE DEMO [EMULATOR...]
    RunDemo.py --list      (the test names of the cases, for CMake)
"""

import collections
import concurrent.futures
import contextlib
import os
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
from typing import NamedTuple

COMMAND_LINE_CASES = ["default", "arguments", "invalid_utf8", "unsendable_arguments",
                      "command_line"]
PEER_CASES = ["peers", "escapes", "deadlines", "connection_bounds", "life_within_request",
              "pipelined", "unread_replies", "fast_sender", "held_up", "limit_then_cr",
              "connections", "flood", "held_bytes", "memory", "bad_servers", "ports",
              "closed_output", "slow_output", "repeated_reports", "signals"]
CASE, DEMO, EMULATOR = sys.argv[1], "".join(sys.argv[2:3]), sys.argv[3:]
if CASE == "--list":
    print(";".join([f"Demo.{case}" for case in COMMAND_LINE_CASES] +
                   [f"DemoPeers.{case}" for case in PEER_CASES]))
    sys.exit()

WAIT = 60  # seconds, for anything a case waits on; only a fault takes that long
TIMEOUT = 2  # seconds: --timeout where a case waits for it to pass
# A timeout acted on earlier than this, or later by more than half of it,
# fails: one twice as long as stated must not pass.
EARLY, LATE = 0.1, TIMEOUT / 2
# --timeout where peers must not be dropped while a case runs; a peer that
# waits half of it for its answer was not answered at once.
LONG_TIMEOUT = 30
TRICKLE = TIMEOUT / 4  # seconds between the lines of a peer that trickles
READ = 64 << 10  # bytes that serve takes from a connection at a time
MAX_ITEMS = 100  # --max-items, more than a trickling peer sends within LONG_TIMEOUT
HELD_MEMORY = 512 << 20  # what serve may take above idle under its defaults
# What stops serve cleanly. Wine ends a program at SIGTERM, which Windows
# has no way to send, and hands it SIGINT as Ctrl+C.
STOP_SIGNALS = [signal.SIGINT] if EMULATOR else [signal.SIGTERM, signal.SIGINT]

# Set for a build with a sanitizer, whose runtime keeps freed memory back,
# pads each block and needs descriptors of its own.
SANITIZED = "QORM_DEMO_SANITIZED" in os.environ
# A Windows program, run through the emulator, ends its printed lines as
# Windows does. The wire takes CR LF everywhere.
NEWLINE = b"\r\n" if EMULATOR else b"\n"

failures = []


def demo_command(*arguments):
    return EMULATOR + [DEMO, *arguments]


def run_demo(*arguments):
    """The demo run to its end. Under Wine, about one run in 2,000 ends with
    status 1 having printed nothing at all, for no cause found; the demo
    itself never does (each failure says why on stderr), so that run gets
    one more, and says so. A crash ends with its exception's code and Wine's
    report on stderr, and fails every time."""
    def run():
        return subprocess.run(demo_command(*arguments), capture_output=True, timeout=WAIT)
    ran = run()
    if EMULATOR and ran.returncode == 1 and ran.stdout == ran.stderr == b"":
        print(f"qorm_demo {arguments!r} ended with status 1 and printed nothing, as Wine "
              "now and then makes a program end: run once more")
        ran = run()
    return ran


# The demo's usage, the home of its synopsis, its defaults and its bounds.
USAGE = run_demo("--help").stdout.decode().replace("\r\n", "\n")
USAGE_WORDS = " ".join(USAGE.split())  # wherever its lines break


def told(pattern):
    """The number in the first match of `pattern` in the usage's words."""
    match = re.search(pattern, USAGE_WORDS)
    if not match:
        sys.exit(f"--help tells nothing that matches {pattern!r}:\n{USAGE}")
    return int(match[1])


def default_of(option):
    return told(rf"{re.escape(option)} [A-Z]+ [^(]*\(default (\d+)\)")


MAX_LINE = told(r"A line received holds (\d+) bytes at most")  # without the line's terminator
MAX_BYTES = default_of("--max-bytes")  # serve's, and what send takes
MAX_CONNECTIONS = default_of("--max-connections")
SHOWN = told(r"cut after (\d+) characters")  # of a message's text, printed before the cut
DEFAULT_REQUEST = re.search(r"Without ACTION: (.*)", USAGE)[1].split()
REFUSED = told(r"exits (\d+) when the response is the server's refusal")


def check(label, actual, expected):
    if actual != expected:
        failures.append(f"{label}:\n  got      {actual!r:.300}\n  expected {expected!r:.300}")


def check_timed_out(label, waited, timeout=TIMEOUT):
    """The demo acted on its timeout after `waited` seconds: not before it,
    and not much later."""
    if waited is None or not timeout - EARLY <= waited <= timeout + LATE:
        failures.append(f"{label}: dropped after {waited} s, not at the {timeout} s timeout")


def wire(*lines):
    return b"".join(line.encode() + b"\r\n" for line in lines)


def answer(*parameters):
    """The demo's response to a request with these parameters, on the wire."""
    return wire("OK", str(len(parameters)), *("applied " + p for p in parameters))


def refusal(fault):
    return wire("ERROR", "1", fault)


# An escape in printed text, or a backslash doubled: either shows one character.
ESCAPE = re.compile(r"\\(?:\\|x[0-9a-f]{2}|u[0-9a-f]{4}|U[0-9a-f]{8})")
SHOWN_PREFIX = re.compile(rf"(?:{ESCAPE.pattern}|.){{0,{SHOWN}}}", re.S)


def cut(text):
    """A message's text as printed, from all of it as escaped: its first
    SHOWN characters and the count of the rest."""
    kept = SHOWN_PREFIX.match(text)[0]
    rest = text[len(kept):]
    return kept + (f"\\...[{len(ESCAPE.sub('.', rest))} more]" if rest else "")


def request_text(action, *parameters):
    """What the demo prints of a request; escapes in the parameters are
    given as printed."""
    return cut(f"action: {action} parameterCount: {len(parameters)} parameters: " +
               "".join(" | " + p for p in parameters))


def response_text(*parameters):
    return cut(f"status: OK resultCount: {len(parameters)} results: " +
               "".join(" | applied " + p for p in parameters))


def refusal_text(fault):
    return cut(f"status: ERROR resultCount: 1 results:  | {fault}")


def printed(*lines):
    return b"".join(line.encode() + NEWLINE for line in lines)


def error(text):
    """What the demo prints on stderr for a mistake, before any usage."""
    return printed("qorm_demo: error: " + text)


# ---------------------------------------------------------- The command line

def exchanged(action, *parameters):
    """What an exchange that succeeds prints: the answering side the request
    it received, the requesting side the response."""
    return printed(request_text(action, *parameters), response_text(*parameters))


def check_run(label, run, exit_code, stdout, stderr):
    check(f"{label}: exit code", run.returncode, exit_code)
    check(f"{label}: stdout", run.stdout, stdout)
    check(f"{label}: stderr", run.stderr, stderr)


def default():
    check_run("no arguments", run_demo(), 0, exchanged(*DEFAULT_REQUEST), b"")


def arguments():
    # The first and last code points of each UTF-8 length, and those next to
    # the surrogate range; and a parameter longer than one read of the
    # receiving side, so it arrives in pieces, some of them cutting a
    # character in two (the printed texts cut it).
    edges = "\u0080\u07ff\u0800\ud7ff\ue000\uffff\U00010000\U0010ffff"
    parameters = ["héllo", "clef=𝄞", f"edges=[{edges}]", "long=" + "é€𝄞" * 2000]
    # U+0080, the first of the edges, is a C1 control, which is printed escaped.
    shown = [p.replace("\u0080", r"\x80") for p in parameters]
    check_run("action and parameters from the command line", run_demo("enable", *parameters),
              0, exchanged("enable", *shown), b"")


def invalid_utf8():
    for bytes_ in INVALID_UTF8:
        check_run(f"bytes {bytes_!r} in a parameter", run_demo("configure", b"port=5020" + bytes_),
                  1, b"", error("argument 2 is not valid UTF-8"))


def unsendable_arguments():
    # Each is refused before anything is sent: port 1 has no server, so a
    # request that got as far as connecting would fail otherwise. U+3000 is
    # white space to the library, though not to every iswspace.
    for action in ["", " ", "\t ", "\u3000"]:
        blank = error("the action must not be blank")
        check_run(f"a blank action {action!r}", run_demo(action, "port=5020"), 1, b"", blank)
        check_run(f"send: a blank action {action!r}", run_demo("send", "--port", "1", action),
                  1, b"", blank)
    for label, arguments_, fault in [
            ("an empty parameter", ["configure", "port=5020", ""], "parameter 2 must not be blank"),
            ("send: a blank parameter", ["send", "--port", "1", "configure", " \t", "port=5020"],
             "parameter 1 must not be blank"),
            ("a line feed in a parameter", ["configure", "port=\n5020"],
             "argument 2 holds a line feed"),
            ("send: a line feed in the action", ["send", "--port", "1", "con\nfigure"],
             "argument 4 holds a line feed")]:
        check_run(label, run_demo(*arguments_), 1, b"", error(fault))


PORT_RANGE = "--port takes a number from 0 to 65535"
# Each mistake is named on the first line of stderr, and the usage follows.
MISTAKES = [
    (["--bogus"], "unknown option '--bogus'"),
    (["-h"], "unknown option '-h'"),
    (["serve", "--bogus"], "unknown option '--bogus'"),
    (["send", "--port", "1", "--bogus", "configure"], "unknown option '--bogus'"),
    (["serve", "configure"], "serve takes no argument 'configure'"),
    (["serve", "--port"], "--port needs a number"),
    (["serve", "--port", "65536"], f"{PORT_RANGE}, not '65536'"),
    (["serve", "--port", "-1"], f"{PORT_RANGE}, not '-1'"),
    (["serve", "--port", "12abc"], f"{PORT_RANGE}, not '12abc'"),
    (["serve", "--port", ""], f"{PORT_RANGE}, not ''"),
    (["serve", "--timeout", "0"], "--timeout takes a number from 1 to 2147483647, not '0'"),
    (["serve", "--max-connections", "0"],
     "--max-connections takes a number from 1 to 2147483647, not '0'"),
    (["serve", "--max-items", "2147483648"],
     "--max-items takes a number from 0 to 2147483647, not '2147483648'"),
    (["serve", "--max-bytes", "0"],
     "--max-bytes takes a number from 1 to 18446744073709551615, not '0'"),
    (["serve", "--max-bytes"], "--max-bytes needs a number"),
    (["send", "--port", " 1", "configure"], f"{PORT_RANGE}, not ' 1'"),
    (["send", "configure"], "send needs --port"),
    (["send", "--port", "1"], "send needs an action"),
    (["--port", "1", "configure"], "--port goes with serve or send"),
    (["--timeout", "1", "configure"], "--timeout goes with serve or send"),
    (["send", "--port", "1", "--max-items", "1", "x"], "--max-items goes with serve"),
    (["--max-bytes", "9"], "--max-bytes goes with serve"),
]


def synopsis_options(command):
    """The options that the usage's synopsis gives `command`, each with
    whether the command needs it."""
    synopsis = USAGE.split("\n\n")[0]
    # A command's synopsis goes on in lines indented further than its own.
    words = re.search(rf"^ *(?:usage: )?qorm_demo {command} ((?:.|\n {{8}})*)", synopsis, re.M)
    if not words:
        sys.exit(f"--help gives no synopsis of {command}:\n{USAGE}")
    return {name: not bracket for bracket, name in re.findall(r"(\[?)(--[a-z-]+) [A-Z]+",
                                                              words[1])}


def command_line():
    usage = run_demo("--help")
    check("--help: exit code", usage.returncode, 0)
    check("--help: stderr", usage.stderr, b"")
    # serve takes every option described, needing none; send takes those
    # that its synopsis gives it, and needs those without brackets.
    serve, send = synopsis_options("serve"), synopsis_options("send")
    check("--help: serve's options, and whether it needs each", serve,
          dict.fromkeys(re.findall(r"^  (--[a-z-]+) [A-Z]+ ", USAGE, re.M), False))
    for option in serve:
        goes_with = "serve or send" if option in send else "serve"
        check_run(f"{option} without a command", run_demo(option, "1", "configure"), 2, b"",
                  error(f"{option} goes with {goes_with}") + usage.stdout)
        if option not in send:
            check_run(f"send {option}", run_demo("send", "--port", "1", option, "1", "x"), 2,
                      b"", error(f"{option} goes with serve") + usage.stdout)
    for option in (option for option, needed in send.items() if needed):
        check_run(f"send without {option}", run_demo("send", "x"), 2, b"",
                  error(f"send needs {option}") + usage.stdout)
    for arguments_ in [["serve", "--help"], ["send", "--help"], ["send", "--port", "1", "--help"],
                       ["serve", "--timeout", "1", "--help"]]:
        check_run(" ".join(arguments_), run_demo(*arguments_), 0, usage.stdout, b"")
    # After ACTION an option is a parameter like any other.
    check_run("--help after the action", run_demo("configure", "--help"), 0,
              exchanged("configure", "--help"), b"")
    for arguments_, mistake in MISTAKES:
        check_run(repr(arguments_), run_demo(*arguments_), 2, b"", error(mistake) + usage.stdout)


# ---------------------------------------------------------------- The peers

START = wire("configure", "1")
AT_LIMIT = "x" * MAX_LINE
# At the limit in bytes, half of it in characters; and one character more.
WIDE_AT_LIMIT = "é" * (MAX_LINE // 2)
WIDE_PAST_LIMIT = WIDE_AT_LIMIT + "é"
# Each would act on a terminal: a window title, a bell, a CR that lets the
# rest overwrite the line, DEL, the C1 control CSI, bidirectional overrides
# and isolates, and the first and last code point of each range escaped
# (of C0 from U+0001: no command line carries U+0000, which the wire adds);
# and a backslash, which the escapes must not be mistaken for.
CONTROLS = "a\x01\x1b]0;title\x07\rfake\x1f\x7f\x9b\x9f\u202a\u202e\u2066\u2069\\b"
CONTROLS_SHOWN = r"a\x01\x1b]0;title\x07\x0dfake\x1f\x7f\x9b\x9f\u202a\u202e\u2066\u2069\\b"


def escaped(code):
    """A code point as the demo prints it escaped."""
    return (rf"\x{code:02x}" if code <= 0xff else rf"\u{code:04x}" if code <= 0xffff
            else rf"\U{code:08x}")


UNICODE_DATA = "/usr/share/unicode"  # Debian's unicode-data


def unicode_escaped():
    """What the demo prints escaped by Unicode's own lists, and their
    version: the controls, format characters and line and paragraph
    separators of UnicodeData.txt and the default-ignorable code points of
    DerivedCoreProperties.txt. ShownText.cpp's table is derived from the
    same files, and another version of them fails here until it is derived
    anew from that one."""
    try:
        with open(f"{UNICODE_DATA}/UnicodeData.txt") as data, \
                open(f"{UNICODE_DATA}/DerivedCoreProperties.txt") as derived:
            fields = [line.split(";") for line in data]
            properties = derived.read()
    except FileNotFoundError as missing:
        sys.exit(f"{missing.filename} is missing: unicode-data has it (tools/packages test)")
    codes = {int(code, 16) for code, _, category, *_ in fields
             if category in {"Cc", "Cf", "Zl", "Zp"}}
    ignorable = r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))? *; Default_Ignorable_Code_Point "
    for first, last in re.findall(ignorable, properties, re.M):
        codes |= set(range(int(first, 16), int(last or first, 16) + 1))
    return codes, re.match(r"# DerivedCoreProperties-(.*)\.txt", properties)[1]


def next_to_runs(codes):
    """The code points just before and just after each run of `codes` that
    UTF-8 can carry: no surrogate."""
    edges = {code - 1 for code in codes} | {code + 1 for code in codes}
    return {code for code in edges - codes
            if 0 <= code <= sys.maxunicode and not 0xd800 <= code <= 0xdfff}


def shown_in_item(code, escaped_codes):
    """A code point of an item as the demo prints it."""
    if code in escaped_codes:
        return escaped(code)
    return {"\\": r"\\", "|": r"\x7c"}.get(chr(code), chr(code))


# Each character printed as an escape four characters long.
ESCAPED = "\x01" * (MAX_LINE >> 4)
# Characters of each UTF-8 length, more than a read long, so that reads cut
# some of them in two.
EACH_LENGTH = "é€𝄞" * 10000
# A response larger than the buffers on its way (4 MiB on Linux), and small
# enough for a slow build to make at once.
LARGE = ["x" * (MAX_LINE - 8)] * 5
# Byte 255, a stray continuation byte, overlong forms of each length, a
# surrogate, a code point above U+10FFFF, a sequence cut short at the end of
# the line and one broken by an ASCII byte.
INVALID_UTF8 = [b"\xff", b"\x80", b"\xc0\xaf", b"\xe0\x80\xaf", b"\xf0\x80\x80\xaf",
                b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xe2\x82", b"\xe2\x28\xa1"]
TOO_LONG = f"the request holds a line longer than {MAX_LINE} bytes"
NOT_UTF8 = "the request holds a line that is not valid UTF-8"
TOO_MANY_ITEMS = f"the request holds more than {MAX_ITEMS} items"
BAD_COUNT = "the request's count line is not a whole decimal number"
CUT_LINE = "connection closed within a line of the request"
RESPONSE_TOO_LONG = (f"the response would hold a line longer than {MAX_LINE} bytes "
                     f"or be longer than {MAX_BYTES} bytes")


class Peer(NamedTuple):
    """One behaviour of a peer of serve, and what it must get.

    how: "sends" the data and shuts down sending; "stays" after the data,
    reading; "trickles" a line every TRICKLE seconds after the data;
    "reads nothing" after the data, with a small receive buffer; "nc" hands
    the data to nc; "send" runs the demo's send with the data as arguments.
    `back` is what arrives before the server closes (for send, what it
    prints, and `status` its exit code), `report` serve's line on stderr,
    `printed` the debug texts of the requests it answers. A `late` peer is
    dropped only by --timeout: `report` names the timeout as {timeout}."""
    label: str
    how: str
    data: object
    back: bytes = b""
    report: str = None
    printed: tuple = ()
    late: bool = False
    status: int = 0


def refused(label, data, fault, how="sends", back=None, printed=()):
    """A peer whose request breaks a rule: it is told which, after the
    replies owed to it, and serve reports it."""
    return Peer(label, how, data, refusal(fault) if back is None else back, fault, printed)


PEERS = [
    Peer("nc, CR LF lines", "nc", b"configure\n2\nport=5020\nprotocol=tcp\n",
         answer("port=5020", "protocol=tcp"),
         printed=(request_text("configure", "port=5020", "protocol=tcp"),)),
    Peer("send, with controls", "send", ["configure", "clef=𝄞", CONTROLS],
         printed(response_text("clef=𝄞", CONTROLS_SHOWN)),
         printed=(request_text("configure", "clef=𝄞", CONTROLS_SHOWN),)),
    Peer("send, refused", "send", ["configure", *["p"] * (MAX_ITEMS + 1)],
         printed(refusal_text(TOO_MANY_ITEMS)), TOO_MANY_ITEMS, status=REFUSED),
    # Line feeds alone, spaces around the texts and blank lines between and
    # after two requests on one connection.
    Peer("two requests", "sends", "  enable \n1\n\t héllo  \n\nstatus\n0\n\n".encode(),
         answer("héllo") + answer(),
         printed=(request_text("enable", "héllo"), request_text("status"))),
    # Answered in batches of many replies each.
    Peer("100000 requests in one go", "sends", wire("status", "0") * 100000, answer() * 100000,
         printed=(request_text("status"),) * 100000),
    # A line is whole only with its terminator.
    *(refused(f"a last line without its terminator, {label}", data, CUT_LINE)
      for label, data in [("an item", START + b"port=5020"), ("the header", b"configure"),
                          ("a CR", START + b"port=5020\r")]),
    Peer("U+3000 alone is blank", "sends", wire("configure", "\u3000", "1", "p"),
         answer("p"), printed=(request_text("configure", "p"),)),
    Peer("controls go on the wire as they are", "sends", START + wire("\0" + CONTROLS),
         answer("\0" + CONTROLS),
         printed=(request_text("configure", r"\x00" + CONTROLS_SHOWN),)),
    Peer("a line of characters each printed escaped", "sends", START + wire(ESCAPED),
         answer(ESCAPED), printed=(request_text("configure", r"\x01" * len(ESCAPED)),)),
    Peer("a line of characters of each UTF-8 length", "sends", START + wire(EACH_LENGTH),
         answer(EACH_LENGTH), printed=(request_text("configure", EACH_LENGTH),)),
    # Items `a | b`, `c` would show as `a`, `b | c` do, were their bars shown
    # as they are. In the action, before the items, a bar is no separator.
    Peer("bars within items", "sends",
         wire("set|get", "2", "a | b", "c", "set|get", "3", "a", "b | c", "|"),
         answer("a | b", "c") + answer("a", "b | c", "|"),
         printed=(request_text("set|get", r"a \x7c b", "c"),
                  request_text("set|get", "a", r"b \x7c c", r"\x7c"))),
    *(Peer(f"a line at the limit of {len(line)} characters, whose echo would pass it", "sends",
           START + wire(line), refusal(RESPONSE_TOO_LONG),
           printed=(request_text("configure", line),)) for line in [AT_LIMIT, WIDE_AT_LIMIT]),
    *(refused(f"count line {count!r}", wire("configure", count, "p1", "p2"), BAD_COUNT)
      for count in ["abc", "0x3", "٣", "３", "12abc"]),
    *(refused(f"bytes {codes!r}", START + b"port=5020" + codes + b"\r\n", NOT_UTF8)
      for codes in INVALID_UTF8),
    Peer("closed before complete", "sends", wire("configure", "2", "port=5020", ""),
         report="connection closed before the request was complete"),
    refused("past the limit, LF", START + AT_LIMIT.encode() + b"x\n", TOO_LONG),
    refused("past the limit, CR LF", START + AT_LIMIT.encode() + b"x\r\n", TOO_LONG),
    refused("past the limit in bytes, not in characters", START + wire(WIDE_PAST_LIMIT),
            TOO_LONG),
    # A line that does not end, from a peer that stays: it must not take
    # the server's time, let alone its memory.
    refused("past the limit, unterminated", START + AT_LIMIT.encode() + b"xx", TOO_LONG,
            "stays"),
    Peer("as many items as --max-items", "sends",
         wire("configure", str(MAX_ITEMS), *["p"] * MAX_ITEMS), answer(*["p"] * MAX_ITEMS),
         printed=(request_text("configure", *["p"] * MAX_ITEMS),)),
    refused("more items than --max-items",
            wire("configure", "2147483647", *["p"] * (MAX_ITEMS + 1)), TOO_MANY_ITEMS),
    # The replies to the requests before a bad one go out before its
    # refusal, also when they all arrive in one read.
    *(refused(f"three requests, then {label}", wire("status", "0") * 3 + bad, fault,
              back=answer() * 3 + refusal(fault), printed=(request_text("status"),) * 3)
      for label, bad, fault in [
          ("one not UTF-8", START + b"\xff\r\n", NOT_UTF8),
          ("one past --max-items", wire("configure", str(MAX_ITEMS + 1), *["p"] * (MAX_ITEMS + 1)),
           TOO_MANY_ITEMS),
          ("one past the line limit", START + AT_LIMIT.encode() + b"x\n", TOO_LONG),
          ("a bad count line", wire("configure", "abc"), BAD_COUNT)]),
    Peer("idle", "stays", b"", report="no request arrived within {timeout} seconds", late=True),
    Peer("stays after its answer", "stays", wire("configure", "0"), answer(),
         "no request arrived within {timeout} seconds", (request_text("configure"),), True),
    Peer("trickles", "trickles", wire("configure", "2147483647"),
         report="the request was not complete within {timeout} seconds of its first byte",
         late=True),
    Peer("reads nothing", "reads nothing", wire("configure", str(len(LARGE)), *LARGE),
         report="the peer did not take the response within {timeout} seconds",
         printed=(request_text("configure", *LARGE),), late=True),
]


def connect(port, receive_buffer=None, timeout=WAIT, segment=None):
    connection = socket.socket()
    if receive_buffer:
        # Set before connecting, it caps what the system takes in for a
        # reader that does not read.
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    if segment:
        # Linux sizes the server's send buffer by the segments its peer
        # takes: small ones keep it small.
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, segment)
    connection.settimeout(timeout)
    connection.connect(("127.0.0.1", port))
    return connection


def receive(connection, until=None, trickle=None):
    """What arrives until `until` bytes have, or else until the peer closes
    the connection (or resets it, or the connection's timeout passes); a
    trickling peer sends a line every TRICKLE seconds meanwhile."""
    received = b""
    if trickle:
        connection.settimeout(TRICKLE)
    try:
        while until is None or len(received) < until:
            try:
                chunk = connection.recv(65536)
            except TimeoutError:
                if not trickle:
                    break
                connection.sendall(trickle)
                continue
            if not chunk:
                break
            received += chunk
    except (ConnectionResetError, BrokenPipeError):
        pass
    return received


def ends_in_reset(connection):
    """Reads to the end of the stream: whether the peer reset it rather
    than ended it."""
    try:
        while connection.recv(1 << 20):
            pass
    except ConnectionResetError:
        return True
    return False


def send_all(connection, data):
    try:
        connection.sendall(data)
        return True
    except (BrokenPipeError, ConnectionResetError):
        return False  # dropped before it took everything


def play(peer, server, release=None, timeout=WAIT):
    """Plays the peer against the server: returns what came back, and for
    a late peer the seconds from when it had sent its data and had its
    answer to when the server dropped it. A peer that reads nothing holds
    its connection until `release` is set, when given."""
    if peer.how == "nc":
        nc = subprocess.run(["nc", "-N", "-C", "127.0.0.1", str(server.port)], input=peer.data,
                            capture_output=True, timeout=timeout)
        return nc.stdout, None
    if peer.how == "send":
        sent = run_demo("send", "--port", str(server.port), *peer.data)
        check(f"{peer.label}: exit code", sent.returncode, peer.status)
        check(f"{peer.label}: stderr", sent.stderr, b"")
        return sent.stdout, None
    reads = peer.how != "reads nothing"
    with connect(server.port, None if reads else 1 << 16, timeout) as connection:
        send_all(connection, peer.data)
        if peer.how == "sends":
            connection.shutdown(socket.SHUT_WR)
        if not reads:
            if release:
                release.wait(WAIT)
                return b"", None
            # The request is printed just before the response goes. A case
            # plays no more than one such peer against a server.
            sending = server.printed_at("stdout", peer.printed[0].encode(), 1)
            dropped = server.reported_at(peer.report.format(timeout=TIMEOUT), 1)
            check(f"{peer.label}: the response cut short ends in a reset",
                  ends_in_reset(connection), True)
            return b"", dropped and sending and dropped - sending
        received = receive(connection, len(peer.back)) if peer.back else b""
        mark = time.monotonic()
        received += receive(connection, trickle=b"p\r\n" if peer.how == "trickles" else None)
        return received, time.monotonic() - mark


def play_all(peers, server, **options):
    with concurrent.futures.ThreadPoolExecutor(len(peers)) as pool:
        return list(pool.map(lambda peer: play(peer, server, **options), peers))


# ---------------------------------------------------------------- The server

class Server:
    """qorm_demo serve, and what it prints, each line with when it came. Its
    stdout is read from `stdout`, and after the port only while `reading`
    is set."""

    def __init__(self, process, stdout, reading):
        self.process = process
        self.streams = {"stdout": stdout, "stderr": process.stderr}
        self.reading = threading.Event()
        if reading:
            self.reading.set()
        self.lines = {"stdout": [], "stderr": []}
        self.ended = set()  # the streams whose end their reader has seen
        self.printed = threading.Condition()
        self.readers = [threading.Thread(target=self._read, args=(name,), daemon=True)
                        for name in self.lines]
        for reader in self.readers:
            reader.start()
        self._nth("stdout", 1)
        first = self.lines["stdout"][:1]
        listening = re.fullmatch(rb"listening on 127\.0\.0\.1:(\d+)", first[0][1] if first else b"")
        if not listening:
            for reader in self.readers:
                reader.join(1)  # what serve said on its way out, if it ended
            errors = [text for _, text in self.lines["stderr"]]
            raise RuntimeError(f"serve printed {first!r} first, not the port "
                               f"(exit status {self.process.poll()}, stderr {errors!r})")
        self.port = int(listening[1])

    def _read(self, name):
        """Takes in what arrives a read at a time, which keeps up with a
        server that prints a line for each of many short requests."""
        rest = b""
        for chunk in iter(lambda: self.streams[name].read1(1 << 16), b""):
            *lines, rest = (rest + chunk).split(b"\n")
            with self.printed:
                self.lines[name] += [(time.monotonic(), (line + b"\n").removesuffix(NEWLINE))
                                     for line in lines]
                self.printed.notify_all()
            if name == "stdout":
                self.reading.wait(WAIT)
        with self.printed:
            self.lines[name] += [(time.monotonic(), rest)] if rest else []
            self.ended.add(name)
            self.printed.notify_all()

    def _wait(self, ready):
        with self.printed:
            self.printed.wait_for(ready, WAIT)

    def _nth(self, name, count, matches=lambda text: True):
        """When serve printed the `count`th line on stdout or stderr that
        `matches`, waiting for it unless the stream has ended. The count
        tells this line from those like it that came before."""
        def times():
            return [at for at, text in self.lines[name] if matches(text)]
        self._wait(lambda: len(times()) >= count or name in self.ended)
        with self.printed:
            found = times()
        return found[count - 1] if 0 < count <= len(found) else None

    def printed_at(self, name, line, count):
        return self._nth(name, count, lambda text: text == line)

    def reported_at(self, report, count):
        return self.printed_at("stderr", b"qorm_demo: error: " + report.encode(), count)

    def times_reported(self, report):
        """How often serve has reported `report`: the lines that say it, and
        the counts of those that sum up the rest of a second's."""
        line = b"qorm_demo: error: " + report.encode()
        summary = re.compile(re.escape(line) + rb" \((\d+) more times\)")
        with self.printed:
            texts = [text for _, text in self.lines["stderr"]]
        return texts.count(line) + sum(int(n[1]) for n in map(summary.fullmatch, texts) if n)

    def stop(self, printed, reported=0):
        """Waits for serve to print `printed` lines after the port and
        `reported` on stderr, checks that it still runs, ends it, and
        returns those lines and its errors, each sorted: peers served at
        once come in any order."""
        self._nth("stdout", 1 + printed)
        self._nth("stderr", reported)
        check("serve still runs", self.process.poll(), None)
        self.process.kill()
        return self.ended_by()

    def ended_by(self):
        """Once serve has ended, its printed lines and errors, as stop()
        returns them."""
        self.process.wait(WAIT)
        for reader in self.readers:
            reader.join(WAIT)
        lines = [text for _, text in self.lines["stdout"][1:]]
        errors = [text.removeprefix(b"qorm_demo: error: ") for _, text in self.lines["stderr"]]
        return sorted(lines), sorted(errors)


@contextlib.contextmanager
def serving(*options, head=False, reading=True):
    """serve with these options. With `head` its stdout goes to `head -n 1`,
    which reads the port and ends, as an operator's script might."""
    process = subprocess.Popen(demo_command("serve", *options), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    head = head and subprocess.Popen(["head", "-n", "1"], stdin=process.stdout,
                                     stdout=subprocess.PIPE)
    if head:
        process.stdout.close()  # head is its one reader
    try:
        yield Server(process, head.stdout if head else process.stdout, reading)
    finally:
        if process.poll() is None:
            process.kill()
        process.wait(WAIT)
        if head:
            head.wait(WAIT)


def check_served(label, server, peers, late_reports=True):
    """Stops the server and checks what it printed for these peers."""
    expected_printed = sorted(line.encode() for peer in peers for line in peer.printed)
    reports = [peer.report.format(timeout=TIMEOUT) for peer in peers
               if peer.report and (late_reports or not peer.late)]
    stdout, stderr = server.stop(len(expected_printed), len(reports))
    check(f"{label}: serve's stdout", stdout, expected_printed)
    check(f"{label}: serve's stderr", stderr, sorted(report.encode() for report in reports))


# ---------------------------------------------------------------- The cases

def peers():
    """serve answers every peer at once while idle, trickling and stalled
    peers hold their connections, and drops each peer that sends what it
    cannot take, saying why."""
    late = [peer for peer in PEERS if peer.late]
    at_once = [peer for peer in PEERS if not peer.late]
    release = threading.Event()
    # Ended in this order, the server first, the peers that it held end too.
    with concurrent.futures.ThreadPoolExecutor(len(late)) as pool, \
            serving("--timeout", str(LONG_TIMEOUT), "--max-items", str(MAX_ITEMS)) as server:
        try:
            held = [pool.submit(play, peer, server, release) for peer in late]
            for peer, (back, _) in zip(at_once, play_all(at_once, server,
                                                         timeout=LONG_TIMEOUT / 2)):
                check(f"{peer.label}: what comes back", back, peer.back)
            for peer, playing in zip(late, held):
                check(f"{peer.label}: holds its connection meanwhile", playing.done(), False)
            check_served("peers", server, PEERS, late_reports=False)
        finally:
            release.set()


def as_named(code, shown):
    return "raw" if shown == chr(code) else shown


def check_shown(label, text, head, codes, shown):
    """Checks `text`, printed of an item that is `head`, `codes` and a dot,
    against `shown`, those code points as they must be printed: naming each
    one printed otherwise, or else giving the whole text where it does not
    show one character for each."""
    got = re.findall(rf"{ESCAPE.pattern}|.", text.decode(errors="replace")[len(head):-1], re.S)
    if len(got) != len(codes) or text != (head + "".join(got) + ".").encode():
        check(label, text, (head + "".join(shown) + ".").encode())
        return
    wrong = [f"U+{code:04X} printed {as_named(code, as_printed)}, not {as_named(code, want)}"
             for code, as_printed, want in zip(codes, got, shown) if as_printed != want]
    if wrong:
        failures.append(f"{label}: {len(wrong)} code points printed wrong: " +
                        ", ".join(wrong[:8]) + (", ..." if len(wrong) > 8 else ""))


def escapes():
    """serve prints every code point that Unicode's lists make escaped, but a
    line feed, which ends the line, as an escape, and the code points just
    before and after each run of them as they are."""
    escaped_codes, version = unicode_escaped()
    sent = sorted(escaped_codes - {0x0a} | next_to_runs(escaped_codes))
    # As many in an item as leave its request's text printed whole.
    size = SHOWN // 2
    codes_of_items = [sent[at:at + size] for at in range(0, len(sent), size)]
    # Each between a number, which sorts the printed texts, and a dot, so
    # that no white space is at either end of the item.
    items = [f"{number:02}=" + "".join(map(chr, codes)) + "."
             for number, codes in enumerate(codes_of_items)]
    peer = Peer("every escaped code point", "sends", b"".join(START + wire(i) for i in items),
                b"".join(answer(i) for i in items))
    with serving() as server:
        back, _ = play(peer, server)
        texts, reports = server.stop(len(items))
    check("escapes: what comes back", back, peer.back)
    check("escapes: serve's stderr", reports, [])
    check("escapes: the texts printed", len(texts), len(items))
    for number, (codes, text) in enumerate(zip(codes_of_items, texts)):
        check_shown(f"escapes: item {number}, by Unicode {version}'s lists", text,
                    request_text("configure", f"{number:02}="), codes,
                    [shown_in_item(code, escaped_codes) for code in codes])


def deadlines():
    """serve drops an idle peer, a trickling one, one that stays after its
    answer and one that takes nothing of its response, each at the timeout
    and not before or much after. The last comes alone: while serve's one
    thread makes its large response, no timer can fire."""
    late = [peer for peer in PEERS if peer.late]
    with serving("--timeout", str(TIMEOUT), "--max-items", str(MAX_ITEMS)) as server:
        reading = [peer for peer in late if peer.how != "reads nothing"]
        for together in reading, [peer for peer in late if peer not in reading]:
            for peer, (back, waited) in zip(together, play_all(together, server)):
                check(f"{peer.label}: what comes back", back, peer.back)
                check_timed_out(peer.label, waited)
        check_served("deadlines", server, late)


def connection_bounds():
    """--idle bounds the wait for a peer's next request, apart from
    --timeout; --max-life bounds a connection's whole life: a peer that
    keeps asking is answered until then, and the connection ends after the
    last reply owed, never within one."""
    life = 2 * TIMEOUT
    with serving("--timeout", str(LONG_TIMEOUT), "--idle", str(TIMEOUT),
                 "--max-life", str(life)) as server:
        with connect(server.port) as idle:
            check("idle: the answer", exchange_on(idle, wire("status", "0")), answer())
            answered = time.monotonic()
            check("idle: nothing more comes back", receive(idle), b"")
            check_timed_out("idle: dropped", time.monotonic() - answered)
        with connect(server.port) as asking:
            connected = time.monotonic()
            answers = 0
            while (time.monotonic() - connected < WAIT and
                   exchange_on(asking, wire("status", "0")) == answer()):
                answers += 1
                time.sleep(TRICKLE)
            check_timed_out("asking: the connection's end", time.monotonic() - connected, life)
        stdout, stderr = server.stop(1 + answers, 2)
    check("serve: stdout", stdout, [request_text("status").encode()] * (1 + answers))
    check("serve: stderr", stderr, sorted([
        f"no request arrived within {TIMEOUT} seconds".encode(),
        f"the connection was open for {life} seconds, its longest".encode()]))


def life_within_request():
    """--max-life ends a connection also while a request is on its way,
    its lines coming well within --timeout."""
    life = 2 * TIMEOUT
    with serving("--timeout", str(LONG_TIMEOUT), "--max-life", str(life)) as server:
        back, waited = play(Peer("trickles", "trickles", wire("configure", "2147483647")), server)
        check("trickles: what comes back", back, b"")
        check_timed_out("trickles: the connection's end", waited, life)
        _, stderr = server.stop(0, 1)
    check("serve: stderr", stderr, [f"the connection was open for {life} seconds, its longest"
                                    .encode()])


def exchange_on(connection, data):
    """Sends `data` and returns its answer, or what came before the end."""
    send_all(connection, data)
    return receive(connection, len(answer()))


def pipelined():
    """A request that arrives in one read with the one before is bounded
    from its own first byte: its bytes by --max-bytes, and its time by
    --timeout, whether or not more of it comes later; and the report names
    what arrived."""
    max_bytes = 1000
    too_long = f"the request is longer than {max_bytes} bytes"
    late = f"the request was not complete within {TIMEOUT} seconds of its first byte"
    with serving("--timeout", str(TIMEOUT), "--max-bytes", str(max_bytes)) as server:
        with connect(server.port) as connection:
            # Each half is within the bound, the two together are not.
            send_all(connection, wire("status", "0", "configure", "2", "x" * (max_bytes // 2)))
            check("bytes: the first request's answer", receive(connection, len(answer())),
                  answer())
            send_all(connection, wire("y" * (max_bytes // 2)))
            check("bytes: the second request", receive(connection), refusal(too_long))
        for dropped, (label, rest) in enumerate([("a header", []),
                                                 ("a header, and later its count line", ["1"])], 1):
            with connect(server.port) as connection:
                sent = time.monotonic()
                send_all(connection, wire("status", "0", "configure"))
                check(f"{label}: the first request's answer", receive(connection, len(answer())),
                      answer())
                if rest:
                    time.sleep(TIMEOUT * 3 / 4)
                    send_all(connection, wire(*rest))
                check(f"{label}: nothing more comes back", receive(connection), b"")
                check_timed_out(f"{label}: dropped", time.monotonic() - sent)
                server.reported_at(late, dropped)
        stdout, stderr = server.stop(3, 3)
    check("serve: stdout", stdout, [request_text("status").encode()] * 3)
    check("serve: stderr", stderr, sorted([too_long.encode()] + [late.encode()] * 2))


def fast_sender():
    """A request that is not whole when its deadline passes is dropped then,
    however fast its bytes keep coming: a peer that sends blank lines as
    fast as it can gains no time."""
    late = f"the request was not complete within {TIMEOUT} seconds of its first byte"
    block = b"\r\n" * (32 << 10)
    unbounded = str(2 ** 64 - 1)
    with serving("--timeout", str(TIMEOUT), "--max-bytes", unbounded,
                 "--max-held-bytes", unbounded) as server:
        with connect(server.port) as connection, \
                concurrent.futures.ThreadPoolExecutor(1) as pool:
            sending = pool.submit(lambda: all(iter(lambda: send_all(connection, block), False)))
            check("refused while the peer still sends", bool(server.reported_at(late, 1)), True)
            with contextlib.suppress(OSError):  # unless serve has closed it
                connection.shutdown(socket.SHUT_RDWR)
            sending.result(WAIT)
        _, stderr = server.stop(0, 1)
    check("serve: stderr", stderr, [late.encode()])


def unread_replies():
    """serve sends the replies to pipelined requests once they reach a
    read's worth, before it takes the next request: of a peer that reads
    none of them it takes no more than that, and cuts it off at the
    timeout. The peer's small segments and receive buffer keep what the
    system takes of the replies below a read."""
    replied = -(-READ // len(answer("x")))  # requests whose replies reach a read
    late = f"the peer did not take the response within {TIMEOUT} seconds"
    with serving("--timeout", str(TIMEOUT)) as server:
        with connect(server.port, receive_buffer=2048, segment=536) as connection:
            with stopped(server):  # so that all of them come in its first read
                send_all(connection, b"a\n1\nx\n" * (replied + 300))
                wait_sent(server, connection)
            server.reported_at(late, 1)
        # Printed after the requests taken before.
        check("a peer after it", exchange(server.port, wire("status", "0")), answer())
        stdout, stderr = server.stop(replied + 1, 1)
    check("serve: the requests taken", collections.Counter(stdout),
          {request_text("a", "x").encode(): replied, request_text("status").encode(): 1})
    check("serve: stderr", stderr, [late.encode()])


@contextlib.contextmanager
def stopped(server):
    """serve stopped, as a busy machine may hold it, until the block ends."""
    server.process.send_signal(signal.SIGSTOP)
    try:
        yield
    finally:
        server.process.send_signal(signal.SIGCONT)


def held_up():
    """A deadline that passes while serve cannot run (here, stopped) does not
    drop a peer whose request had arrived: what waits is read first, also
    when it takes more than one read."""
    items = ["x" * (READ // 2)] * 2
    with serving("--timeout", str(TIMEOUT)) as server:
        with connect(server.port) as connection:
            # Answered, the first request shows that serve has read the
            # second one's first line, from which its deadline runs.
            check("the request before", exchange_on(connection, wire("status", "0", "configure")),
                  answer())
            with stopped(server):
                # All of it waits to be read as the deadline passes.
                send_all(connection, wire(str(len(items)), *items))
                wait_sent(server, connection)
                time.sleep(TIMEOUT * 1.5)
            check("the answer", receive(connection, len(answer(*items))), answer(*items))
        server.stop(2)


def limit_then_cr():
    """A line at the limit, whose CR has come and its LF not yet, waits for
    the rest: it is no line past the limit."""
    with serving() as server:
        with connect(server.port) as connection:
            send_all(connection, AT_LIMIT.encode() + b"\r")
            wait_taken(server, [connection])
            check("the answer", exchange_on(connection, b"\n" + wire("0")), answer())
        stdout, stderr = server.stop(1)
    check("serve: stdout", stdout, [request_text(AT_LIMIT).encode()])
    check("serve: stderr", stderr, [])


def connections():
    """Past --max-connections, the peer that has waited longest for its next
    request gives its slot to a newcomer; with none waiting so, the newcomer
    is told at once that the server is busy, and served once a connection is
    dropped. An error in accepting a peer is reported while serving goes on,
    waiting before the next try only when the server lacks resources."""
    busy = "the server is busy (--max-connections 2); try again later"
    yielded = "an idle connection gave its slot to a newcomer"
    with serving("--timeout", str(LONG_TIMEOUT), "--max-connections", "2") as server:
        with connect(server.port) as older, connect(server.port) as newer:
            check("the idle peer that was first", exchange_on(older, wire("configure", "0")),
                  answer())
            check("the idle peer that came later", exchange_on(newer, wire("configure", "0")),
                  answer())
            check("the peer behind idle ones", exchange(server.port, wire("configure", "0")),
                  answer())
            check("the peer idle longest, once it gave its slot", receive(older), b"")
            send_all(newer, wire("configure"))  # a request on its way
            with connect(server.port) as third:
                send_all(third, wire("configure"))
                wait_taken(server, [newer, third])
                connected = time.monotonic()
                check("the peer behind peers with requests on their way",
                      exchange(server.port, wire("configure", "0")), refusal(busy))
                if time.monotonic() - connected > TIMEOUT / 2:
                    failures.append(f"the peer behind busy ones waited "
                                    f"{time.monotonic() - connected} s to be refused")
            # Reported as its slot is given back, before serve accepts more.
            server.reported_at("connection closed before the request was complete", 1)
            check("the peer after one dropped", exchange(server.port, wire("configure", "0")),
                  answer())
            check("a peer whose request was on its way", exchange_on(newer, wire("0")), answer())
        stdout, stderr = server.stop(5, 3)
    check("serve: stdout", stdout, [request_text("configure").encode()] * 5)
    check("serve: stderr", stderr,
          sorted([busy.encode(), yielded.encode(),
                  b"connection closed before the request was complete"]))
    # Under Wine a connection reset while it waits to be accepted fails the
    # accept; the next is accepted at once all the same.
    with serving() as server:
        for _ in range(10):
            with socket.socket() as reset:
                reset.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                reset.connect(("127.0.0.1", server.port))
        started = time.monotonic()
        check("the peer behind reset ones", exchange(server.port, wire("configure", "0")),
              answer())
        if time.monotonic() - started > TIMEOUT / 2:
            failures.append(f"the peer behind reset ones waited {time.monotonic() - started} s")
        server.stop(1)
    if EMULATOR or SANITIZED:
        print("Accepting with no descriptor left is not tried: under Wine, wineserver "
              "accepts the connection, and the program's limit does not bind it; a "
              "sanitizer's runtime fails without descriptors.")
        return
    import resource
    no_descriptor = "cannot accept a connection: Too many open files"
    with serving() as server:
        # One descriptor is left below the limit, which the first peer takes.
        used = {int(fd) for fd in os.listdir(f"/proc/{server.process.pid}/fd")}
        limit = [fd for fd in range(len(used) + 2) if fd not in used][1]
        resource.prlimit(server.process.pid, resource.RLIMIT_NOFILE, (limit, limit))
        started = time.monotonic()  # before serve can first lack a descriptor
        with connect(server.port) as first:
            check("the peer that takes the last descriptor",
                  send_all(first, wire("configure", "0")) and receive(first, len(answer())),
                  answer())
            with concurrent.futures.ThreadPoolExecutor(1) as pool:
                second = pool.submit(exchange, server.port, wire("configure", "0"))
                server.reported_at(no_descriptor, 2)  # tried again, with none free yet
                first.close()
                check("the peer accepted once a descriptor is free", second.result(WAIT),
                      answer())
        stdout, stderr = server.stop(2, 2)
        lasted = time.monotonic() - started  # serve is ended: it reports no more
    check("serve: stdout", stdout, [request_text("configure").encode()] * 2)
    check("serve: stderr", set(stderr), {no_descriptor.encode()})
    # A second between tries, which one that does not wait spins through.
    tries = server.times_reported(no_descriptor)
    if tries > 1 + lasted:
        failures.append(f"serve tried to accept {tries} times in {lasted:.2f} s without a "
                        "descriptor")


def flood():
    """Of a flood of peers, serve serves as many as --max-connections, tells
    as many again that it is busy, and closes the rest unanswered, each
    counted in its log: every connection is accounted for, and the busy
    answers are capped too. The peers served hold their slots with a
    request on its way, which serve has taken before the flood comes."""
    cap, opened = 2, 40
    busy = f"the server is busy (--max-connections {cap}); try again later"
    dropped = f"the server is busy (--max-connections {cap}): a connection was closed unanswered"
    request = request_text("configure").encode()
    with serving("--timeout", str(LONG_TIMEOUT), "--max-connections", str(cap)) as server, \
            contextlib.ExitStack() as held:
        served = [held.enter_context(connect(server.port)) for _ in range(cap)]
        for connection in served:
            send_all(connection, wire("configure"))
        wait_taken(server, served)
        flooding = [held.enter_context(connect(server.port)) for _ in range(opened - cap)]
        for connection in flooding:
            send_all(connection, wire("configure"))
        server._wait(lambda: server.times_reported(busy) + server.times_reported(dropped) >=
                     opened - cap)
        backs = []
        for connection in served + flooding:
            send_all(connection, wire("0"))
            back = receive(connection, len(answer()))  # a peer served stays
            backs.append(back if back == answer() else back + receive(connection))
        server.printed_at("stdout", request, cap)
        check("peers answered, told busy, closed unanswered",
              (backs.count(answer()), backs.count(refusal(busy)), backs.count(b"")),
              (cap, cap, opened - 2 * cap))
        check("in serve's log: peers served, told busy, closed unanswered",
              (sum(text == request for _, text in server.lines["stdout"]),
               server.times_reported(busy), server.times_reported(dropped)),
              (cap, cap, opened - 2 * cap))
        _, stderr = server.stop(cap)
    check("serve: reports of anything else",
          [report for report in stderr if not report.startswith(b"the server is busy")], [])


def signals():
    """SIGTERM and SIGINT stop serve: it takes no new peer, sends the
    responses it owes, refuses a request on its way, closes an idle peer,
    prints all it has to and exits 0."""
    items = ["x" * (MAX_LINE - 8)] * 5
    stopping = "the server is stopping"
    for stop in STOP_SIGNALS:
        with serving("--timeout", str(LONG_TIMEOUT)) as server, \
                connect(server.port) as idle, connect(server.port) as midway, \
                connect(server.port, receive_buffer=1 << 16) as owed:
            check(f"{stop.name}: the idle peer's first answer",
                  exchange_on(idle, wire("configure", "0")), answer())
            send_all(midway, wire("configure"))
            send_all(owed, wire("configure", str(len(items)), *items))
            server.printed_at("stdout", request_text("configure", *items).encode(), 1)
            wait_taken(server, [midway])
            server.process.send_signal(stop)
            check(f"{stop.name}: the request on its way", receive(midway), refusal(stopping))
            check(f"{stop.name}: the idle peer", receive(idle), b"")
            midway.close()
            idle.close()
            check(f"{stop.name}: serve runs while it owes a response", server.process.poll(),
                  None)
            check(f"{stop.name}: the response owed", receive(owed, len(answer(*items))),
                  answer(*items))
            owed.close()
            stdout, stderr = server.ended_by()
            check(f"{stop.name}: serve's exit status", server.process.returncode, 0)
            check(f"{stop.name}: serve's stdout", stdout,
                  sorted([request_text("configure").encode(),
                          request_text("configure", *items).encode()]))
            check(f"{stop.name}: serve's stderr", stderr, [stopping.encode()])


def closed_output():
    """serve goes on when the reader of its stdout has gone, as `serve |
    head -n 1` does once it has the port: each request is answered, and the
    first write that fails is reported, once."""
    with serving(head=True) as server:
        server._wait(lambda: "stdout" in server.ended)  # head has taken the port and ended
        for attempt in range(3):
            check(f"request {attempt + 1} with stdout closed",
                  exchange(server.port, wire("status", "0")), answer())
        stdout, stderr = server.stop(0, 1)
    check("serve: stdout", stdout, [])
    report = b"cannot write to standard output: "
    if not (len(stderr) == 1 and stderr[0].startswith(report)):
        failures.append(f"serve: stderr {stderr!r} is not one line beginning {report!r}")


def slow_output():
    """A reader of serve's stdout that falls behind costs it lines, and no
    peer its answer: printing does not hold serve's one thread. Where lines
    are missing, a line says how many, once the reader has caught up."""
    # The requests of each connection: the texts of the first eight are more
    # than serve keeps for a reader; the one after them comes to a server
    # whose reader has fallen behind, and the rest while it catches up.
    sizes = [50] * 8 + [1] + [50] * 4
    # Numbered, so that their texts tell apart; each character after the
    # number is printed four characters long.
    items = [f"{number:04}" + "\x01" * 1000 for number in range(sum(sizes))]
    numbers = {request_text("configure", item.replace("\x01", r"\x01")).encode(): number
               for number, item in enumerate(items)}
    note = re.compile(rb"(\d+) lines left out: standard output fell behind")
    with serving("--timeout", str(LONG_TIMEOUT), reading=False) as server:
        first = 0
        for size in sizes:
            sent = items[first:first + size]
            first += size
            check(f"requests {first - size} to {first - 1}",
                  exchange(server.port, b"".join(wire("configure", "1", item) for item in sent),
                           timeout=LONG_TIMEOUT / 2), b"".join(answer(item) for item in sent))
            if size == 1:
                server.reading.set()

        def walk():
            """The requests printed or told as left out, in order, and the
            lines out of place: neither, or a request after a gap that no
            line before it told."""
            accounted, told, wrong = 0, 0, []
            for _, line in server.lines["stdout"][1:]:
                if n := note.fullmatch(line):
                    told += int(n[1])
                elif numbers.get(line) == accounted + told:
                    accounted, told = numbers[line] + 1, 0
                else:
                    wrong.append(line[:60])
            return accounted + told, wrong

        server._wait(lambda: walk() != (0, []) and (walk()[0] == len(items) or walk()[1]))
        check("requests printed or told as left out, lines out of place", walk(),
              (len(items), []))
        check("lines left out", any(note.fullmatch(line) for _, line in server.lines["stdout"]),
              True)
        check("serve: stderr", server.stop(0)[1], [])


def repeated_reports():
    """Peers that fail alike are reported ten times a second at most; the
    rest are counted, and the count is reported when the second is up."""
    fault = "the request holds a line that is not valid UTF-8".encode()
    bad = [Peer("bad", "sends", START + INVALID_UTF8[0] + b"\r\n")] * 60
    summary = re.compile(re.escape(fault) + rb" \((\d+) more times\)")

    def reports():
        return [text.removeprefix(b"qorm_demo: error: ") for _, text in server.lines["stderr"]]

    def told():
        """The faults reported or counted, and the reports of anything else."""
        summaries = [int(n[1]) for n in map(summary.fullmatch, reports()) if n]
        return (reports().count(fault) + sum(summaries),
                len(reports()) - reports().count(fault) - len(summaries))

    with serving() as server:
        play_all(bad, server)
        server._wait(lambda: told() != (0, 0) and (told()[0] == len(bad) or told()[1]))
        server.stop(0)
    check("faults reported or counted, reports of anything else", told(), (len(bad), 0))
    in_a_row = longest = 0
    for report in reports():
        in_a_row = in_a_row + 1 if report == fault else 0
        longest = max(longest, in_a_row)
    check("faults reported in a row", longest, 10)


def exchange(port, data, timeout=WAIT):
    """Sends `data`, shuts down sending, and returns what the server sends
    back until it closes the connection, or `timeout` passes."""
    with connect(port, timeout=timeout) as connection:
        send_all(connection, data)
        connection.shutdown(socket.SHUT_WR)
        return receive(connection)


def resident(pid, field):
    """A field of the process's memory in /proc, in bytes."""
    with open(f"/proc/{pid}/status") as status:
        kilobytes = re.search(rf"^{field}:\s+(\d+) kB$", status.read(), re.M)[1]
    return int(kilobytes) * 1024


def memory():
    """serve refuses a peer that declares 2147483647 items and sends large ones
    as fast as it can once the request passes --max-bytes, with its memory
    bounded meanwhile; a request at the bound is answered within the
    bounds too. Prints serve's peak for a complete request. Under Wine the
    process started is the program's own: Wine's loader runs it in place."""
    if SANITIZED:
        print("Memory is not measured: the sanitizer's allocator holds it, not the program.")
    item = "x" * MAX_LINE
    too_long = f"the request is longer than {MAX_BYTES} bytes"
    with serving() as server:
        idle = resident(server.process.pid, "VmRSS")
        with connect(server.port) as flooding:
            sent = send_all(flooding, wire("configure", "2147483647"))
            total = 0
            while sent and total < 4 * MAX_BYTES:
                sent = send_all(flooding, wire(item))
                total += MAX_LINE + 2
            check("the flood is refused", receive(flooding), refusal(too_long))
        server.reported_at(too_long, 1)
        grown = resident(server.process.pid, "VmHWM") - idle
        if not SANITIZED:
            print(f"serve's peak while a request of 2147483647 items took {MAX_BYTES} bytes: "
                  f"{grown >> 20} MiB above idle")
            if grown > 6 * MAX_BYTES:
                failures.append(f"serve grew by {grown} bytes for a request it drops at "
                                f"{MAX_BYTES}")
        # At the bound exactly, with each echo short enough for a line: the
        # response as a whole would pass the bound.
        items = ["x" * (MAX_LINE - 8)] * 16
        at_bound = wire("configure", str(len(items) + 1), *items)
        at_bound += wire("y" * (MAX_BYTES - len(at_bound) - 2))
        check("a request at --max-bytes", exchange(server.port, at_bound),
              refusal(RESPONSE_TOO_LONG))
        check("a request one byte longer", exchange(server.port, b" " + at_bound),
              refusal(too_long))
        stdout, stderr = server.stop(1, 2)
    check("serve: stderr", stderr, [too_long.encode()] * 2)
    check("serve: stdout", len(stdout), 1)
    items = ["x" * (MAX_LINE - 8)] * 15  # a response as large as fits
    request = wire("configure", str(len(items)), *items)
    with serving() as server:
        idle = resident(server.process.pid, "VmRSS")
        check("a complete request", exchange(server.port, request), answer(*items))
        peak = resident(server.process.pid, "VmHWM") - idle
        if not SANITIZED:
            print(f"serve's peak for a complete request of {len(request)} bytes: "
                  f"{peak >> 20} MiB above idle, {peak / len(request):.1f} times the request")
        server.stop(1)
    # Every peer at once, each sending a request at --max-bytes until serve
    # refuses it: --max-held-bytes bounds them all together.
    with serving() as server:
        idle = resident(server.process.pid, "VmRSS")
        with contextlib.ExitStack() as held, \
                concurrent.futures.ThreadPoolExecutor(MAX_CONNECTIONS) as pool:
            floods = [held.enter_context(connect(server.port)) for _ in range(MAX_CONNECTIONS)]
            list(pool.map(send_until_answered, floods, [items] * MAX_CONNECTIONS))
            peak = resident(server.process.pid, "VmHWM") - idle
        if not SANITIZED:
            print(f"serve's peak while {MAX_CONNECTIONS} peers each sent up to {len(request)} "
                  f"bytes: {peak >> 20} MiB above idle")
            if peak > HELD_MEMORY:
                failures.append(f"serve grew by {peak >> 20} MiB for {MAX_CONNECTIONS} peers")
        server.stop(1)


def send_until_answered(connection, items):
    """Sends a request of these items line by line, until serve answers."""
    send_all(connection, wire("configure", str(len(items))))
    for item in items:
        if select.select([connection], [], [], 0)[0] or not send_all(connection, wire(item)):
            break


def tcp_queues(server, connection):
    """The bytes that wait in the send and receive queues of a connection
    to serve, at the peer's end and then at serve's, as Linux's table of
    TCP sockets shows."""
    ours = f"0100007F:{connection.getsockname()[1]:04X}"
    theirs = f"0100007F:{server.port:04X}"
    with open("/proc/net/tcp") as table:
        rows = {(local, remote): queues
                for _, local, remote, _, queues, *_ in map(str.split, table.readlines()[1:])}
    return [int(queue, 16) for end in [(ours, theirs), (theirs, ours)]
            for queue in rows.get(end, "0:0").split(":")]


def wait_until(ready):
    """Looks at `ready` until it holds, for WAIT at the most."""
    waited = time.monotonic()
    while not ready() and time.monotonic() - waited < WAIT:
        time.sleep(0.01)


def wait_sent(server, connection):
    """Waits until all that was sent on the connection has reached serve."""
    wait_until(lambda: tcp_queues(server, connection)[0] == 0)


def wait_taken(server, connections):
    """Waits until serve has read all that was sent on these connections:
    none of it waits in a queue at either end."""
    wait_until(lambda: not any(any(tcp_queues(server, connection))
                               for connection in connections))


def held_bytes():
    """--max-held-bytes bounds the bytes that all peers hold together, of
    requests not yet answered and of responses not yet taken: when they
    would pass it, the peer that holds the most is refused (or, while its
    response waits for it, reset), whichever peer's bytes came last, and
    the others are answered in full."""
    item = "x" * (MAX_LINE // 2)
    most = 3 * MAX_LINE + MAX_LINE // 4
    busy = f"the server holds as many bytes of requests as it may ({most}); try again later"
    with serving("--max-held-bytes", str(most)) as server:
        with connect(server.port) as first, connect(server.port) as second:
            for held in first, second:
                send_all(held, wire("configure", "2", item))
            wait_taken(server, [first, second])  # before the third comes
            with connect(server.port) as third:
                send_all(third, wire("configure", "5", *[item] * 5))
                check("the peer that would pass the bound", receive(third), refusal(busy))
            for held in first, second:
                send_all(held, wire(item))
                check("a peer held before it", receive(held, len(answer(item, item))),
                      answer(item, item))
        _, stderr = server.stop(2, 1)
    check("serve: stderr", stderr, [busy.encode()])

    largest, smaller = wire("configure", "3", item, item), wire("configure", "2", item)
    most = len(largest) + len(smaller) + 16
    busy = f"the server holds as many bytes of requests as it may ({most}); try again later"
    with serving("--max-held-bytes", str(most)) as server:
        with connect(server.port) as first, connect(server.port) as second:
            send_all(first, largest)
            send_all(second, smaller)
            wait_taken(server, [first, second])
            check("a small request past the bound", exchange(server.port, START + wire("p")),
                  answer("p"))
            check("the peer that holds the most", receive(first), refusal(busy))
            send_all(second, wire(item))
            check("the peer that holds less", receive(second, len(answer(item, item))),
                  answer(item, item))
        _, stderr = server.stop(2, 1)
    check("serve: stderr", stderr, [busy.encode()])

    items = ["x" * (MAX_LINE - 8)] * 8
    most = len(wire("configure", str(len(items)), *items)) * 3 // 2
    untaken = ("the peer did not take the response while the server held as many bytes as it "
               f"may ({most})")
    with serving("--max-held-bytes", str(most)) as server:
        with connect(server.port, receive_buffer=1 << 16) as first:
            send_all(first, wire("configure", str(len(items)), *items))
            server.printed_at("stdout", request_text("configure", *items).encode(), 1)
            with connect(server.port) as second:
                send_all(second, wire("configure", str(len(items)), *items))
                server.reported_at(untaken, 1)
                check("the peer whose response waits for it", ends_in_reset(first), True)
                check("the peer after it", receive(second, len(answer(*items))), answer(*items))
        _, stderr = server.stop(2, 1)
    check("serve: stderr", stderr, [untaken.encode()])


def bad_servers():
    """send reports a server that misbehaves once it has the request, and
    ends."""
    # What the server answers, whether it then closes the connection, and
    # what send says.
    servers = [
        (wire("OK", "2", "applied port=5020"), True,
         "connection closed before the response was complete"),
        (wire("OK", "1") + b"applied port=5020", True,
         "connection closed within a line of the response"),
        (b"", True, "connection closed before the response was complete"),
        (wire("OK", "1") + b"applied \xff\r\n", True,
         "the response holds a line that is not valid UTF-8"),
        (wire("OK", "abc", "r1"), True, "the response's count line is not a whole decimal number"),
        (wire("OK", "1") + b"x" * (MAX_LINE + 2), False,
         f"the response holds a line longer than {MAX_LINE} bytes"),
        (b"", False, f"no response arrived within {TIMEOUT} seconds"),
    ]
    for response, close, report in servers:
        label = f"answered {response[:20]!r}..., {'closed' if close else 'kept open'}"
        with socket.create_server(("127.0.0.1", 0)) as listener:
            listener.settimeout(WAIT)
            port = str(listener.getsockname()[1])
            sender = subprocess.Popen(demo_command("send", "--port", port, "--timeout",
                                                   str(TIMEOUT), "configure", "clef=𝄞"),
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                peer, _ = listener.accept()
                with peer:
                    peer.settimeout(WAIT)
                    check(f"{label}: the request", receive(peer), wire("configure", "1", "clef=𝄞"))
                    accepted = time.monotonic()
                    send_all(peer, response)
                    if close:
                        peer.close()
                    stdout, stderr = sender.communicate(timeout=WAIT)
                    waited = time.monotonic() - accepted
            finally:
                if sender.poll() is None:
                    sender.kill()
                sender.wait(WAIT)
        check(f"{label}: exit code", sender.returncode, 1)
        check(f"{label}: stdout", stdout, b"")
        check(f"{label}: stderr", stderr, printed("qorm_demo: error: " + report))
        if not close and not response:
            check_timed_out(f"{label}: send gave up", waited)


def check_one_error_line(label, run, beginning):
    """A failed run that printed one line, starting "qorm_demo: error: "."""
    check(f"{label}: exit code", run.returncode, 1)
    check(f"{label}: stdout", run.stdout, b"")
    line = b"qorm_demo: error: " + beginning.encode()
    if not (run.stderr.startswith(line) and run.stderr.endswith(NEWLINE)
            and run.stderr.count(b"\n") == 1):
        failures.append(f"{label}: stderr {run.stderr!r} is not one line beginning {line!r}")


def ports():
    """serve on a port in use, send to a port where nothing listens and
    send to one whose listen queue is full, within its --timeout, each fail
    with one line that names the port; two servers without --port each find
    a free one, and send given --port twice asks the last."""
    with socket.create_server(("127.0.0.1", 0)) as taken:
        port = taken.getsockname()[1]
        check_one_error_line("serve on a port in use", run_demo("serve", "--port", str(port)),
                             f"cannot listen on 127.0.0.1:{port}: ")
    check_one_error_line("send to a closed port", run_demo("send", "--port", str(port), "x"),
                         f"cannot connect to 127.0.0.1:{port}: ")
    with socket.create_server(("127.0.0.1", 0), backlog=0) as full:
        port = full.getsockname()[1]
        # Connections that the listener never accepts fill its queue, until
        # the system lets the next one wait.
        waiting = []
        with contextlib.ExitStack() as held:
            while not waiting or waiting[-1].connect_ex(("127.0.0.1", port)) == 0:
                waiting.append(held.enter_context(socket.socket()))
                waiting[-1].settimeout(1)
            started = time.monotonic()
            check_one_error_line("send to a full listen queue",
                                 run_demo("send", "--port", str(port), "--timeout", str(TIMEOUT),
                                          "x"),
                                 f"cannot connect to 127.0.0.1:{port}: no connection within "
                                 f"{TIMEOUT} seconds")
            check_timed_out("send to a full listen queue", time.monotonic() - started)
    with serving() as first, serving() as second:
        for server in first, second:
            check(f"serve on port {server.port}", exchange(server.port, wire("status", "0")),
                  answer())
        # Of an option given twice, the last counts.
        check_run("send --port <first> --port <second>",
                  run_demo("send", "--port", str(first.port), "--port", str(second.port),
                           "status"), 0, printed(response_text()), b"")
        for server, asked in (first, 1), (second, 2):
            check(f"requests on port {server.port}", server.stop(asked)[0],
                  [request_text("status").encode()] * asked)


if CASE not in COMMAND_LINE_CASES + PEER_CASES:
    sys.exit(f"no case {CASE!r}")
globals()[CASE]()
if failures:
    sys.exit("\n".join(failures))
