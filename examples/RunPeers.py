"""Runs qorm_demo's serve and send against peers that this project did not
write, nc and Python's socket module, and against small servers here that
misbehave on purpose. Every wait is bounded, and a server started here is
always ended.

    RunPeers.py CASE DEMO [EMULATOR...]

Cases: clients, bad_peers, stalling_peers, bad_servers, ports.
"""

import queue
import re
import socket
import subprocess
import sys
import threading
import time

WAIT = 120  # seconds, for anything a case waits on; only a fault takes that long
PEER_TIMEOUT = 10  # seconds after which the demo drops a peer that keeps it waiting
LATE = 50  # seconds past that timeout that a loaded machine may take to act on it
MAX_LINE = 1 << 20  # bytes in a line the demo receives, without its terminator

CASE, DEMO, EMULATOR = sys.argv[1], sys.argv[2], sys.argv[3:]
# A Windows program, run through the emulator, ends its printed lines as
# Windows does. The wire takes CR LF everywhere.
NEWLINE = b"\r\n" if EMULATOR else b"\n"

# Byte 255, a stray continuation byte, overlong forms of each length, a
# surrogate, a code point above U+10FFFF, a sequence cut short at the end of
# the line and one broken by an ASCII byte.
INVALID_UTF8 = [b"\xff", b"\x80", b"\xc0\xaf", b"\xe0\x80\xaf", b"\xf0\x80\x80\xaf",
                b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xe2\x82", b"\xe2\x28\xa1"]

failures = []


def check(label, actual, expected):
    if actual != expected:
        failures.append(f"{label}:\n  got      {actual!r:.300}\n  expected {expected!r:.300}")


def check_timed_out(label, waited):
    """The demo acted on its timeout after `waited` seconds: not before it,
    and not much later."""
    if not PEER_TIMEOUT - 1 <= waited <= PEER_TIMEOUT + LATE:
        failures.append(f"{label}: {waited:.1f} s, not the {PEER_TIMEOUT} s timeout")


def check_one_error_line(label, run, beginning):
    """A failed run that printed one line, starting "qorm_demo: error: "."""
    check(f"{label}: exit code", run.returncode, 1)
    check(f"{label}: stdout", run.stdout, b"")
    line = b"qorm_demo: error: " + beginning.encode()
    if not (run.stderr.startswith(line) and run.stderr.endswith(NEWLINE)
            and run.stderr.count(b"\n") == 1):
        failures.append(f"{label}: stderr {run.stderr!r} is not one line beginning {line!r}")


def wire(*lines):
    return b"".join(line.encode() + b"\r\n" for line in lines)


def answer(*parameters):
    """The demo's response to a request with these parameters, on the wire."""
    return wire("OK", str(len(parameters)), *("applied " + p for p in parameters))


def printed(*lines):
    return b"".join(line.encode() + NEWLINE for line in lines)


def printed_errors(*messages):
    return printed(*("qorm_demo: error: " + message for message in messages))


def request_text(action, *parameters):
    return (f"action: {action} parameterCount: {len(parameters)} parameters: " +
            "".join(" | " + p for p in parameters))


def response_text(*parameters):
    return (f"status: OK resultCount: {len(parameters)} results: " +
            "".join(" | applied " + p for p in parameters))


def demo_command(*arguments):
    return EMULATOR + [DEMO, *arguments]


def run_demo(*arguments):
    return subprocess.run(demo_command(*arguments), capture_output=True, timeout=WAIT)


def receive_all(connection):
    """What arrives until the peer closes the connection, or resets it."""
    received = b""
    try:
        while chunk := connection.recv(65536):
            received += chunk
    except ConnectionResetError:
        pass
    return received


def exchange(port, data, end=True, wait=WAIT):
    """Sends `data`, then, when `end`, shuts down sending, and returns what
    the server sends back until it closes the connection."""
    with socket.create_connection(("127.0.0.1", port), timeout=wait) as connection:
        try:
            connection.sendall(data)
            if end:
                connection.shutdown(socket.SHUT_WR)
        except (BrokenPipeError, ConnectionResetError):
            pass  # dropped before it took everything
        return receive_all(connection)


class Server:
    """qorm_demo serve on a port that the system picks."""

    def __init__(self):
        self.process = subprocess.Popen(demo_command("serve", "--port", "0"),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.printed = []  # what next_line has taken off the queue
        self.stderr = []
        self.readers = [threading.Thread(target=self._read_lines, daemon=True),
                        threading.Thread(target=self._read_stderr, daemon=True)]
        for reader in self.readers:
            reader.start()
        first = self.lines.get(timeout=WAIT) or b""
        listening = re.fullmatch(rb"listening on 127\.0\.0\.1:(\d+)" + NEWLINE, first)
        if not listening:
            self.__exit__()
            raise RuntimeError(f"serve printed {first!r} first, not the port")
        self.port = int(listening[1])

    def _read_lines(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def next_line(self):
        """Waits for the next line that the server prints."""
        self.printed.append(self.lines.get(timeout=WAIT) or b"")
        return self.printed[-1]

    def _read_stderr(self):
        self.stderr.append(self.process.stderr.read())

    def stop(self):
        """Checks that the server still runs, ends it, and returns what it
        printed after the port: (stdout, stderr)."""
        check("serve still runs", self.process.poll(), None)
        self.process.terminate()
        self.process.wait(WAIT)
        for reader in self.readers:
            reader.join(WAIT)
        rest = list(iter(self.lines.get_nowait, None))
        return b"".join(self.printed + rest), b"".join(self.stderr)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(WAIT)


def clients():
    """serve answers nc, a Python client and send, one connection after another."""
    with Server() as server:
        nc = subprocess.run(["nc", "-N", "-C", "127.0.0.1", str(server.port)],
                            input=b"configure\n2\nport=5020\nprotocol=tcp\n",
                            capture_output=True, timeout=WAIT)
        check("nc, CR LF lines", nc.stdout, answer("port=5020", "protocol=tcp"))
        # Two requests on one connection, with line feeds alone, spaces
        # around the texts and blank lines between and after them.
        check("two requests on one connection",
              exchange(server.port, "  enable \n1\n\t héllo  \n\nstatus\n0\n\n".encode()),
              answer("héllo") + answer())
        sent = run_demo("send", "--port", str(server.port), "enable", "clef=𝄞")
        check("send: exit code", sent.returncode, 0)
        check("send: stdout", sent.stdout, printed(response_text("clef=𝄞")))
        check("send: stderr", sent.stderr, b"")
        stdout, stderr = server.stop()
    check("serve: stdout", stdout,
          printed(request_text("configure", "port=5020", "protocol=tcp"),
                  request_text("enable", "héllo"), request_text("status"),
                  request_text("enable", "clef=𝄞")))
    check("serve: stderr", stderr, b"")


def bad_peers():
    """serve drops each peer that sends what it cannot take, says why, and
    answers the next."""
    too_long = f"the request holds a line longer than {MAX_LINE} bytes"
    at_limit = "x" * MAX_LINE
    start = wire("configure", "1")
    # What the peer sends, whether it then shuts down sending, and what the
    # server says.
    peers = [(start + b"port=5020" + codes + b"\r\n", True,
              "the request holds a line that is not valid UTF-8") for codes in INVALID_UTF8]
    peers += [
        (wire("configure", "2", "port=5020", ""), True,
         "connection closed before the request was complete"),
        (start + at_limit.encode() + b"x\n", True, too_long),
        (start + at_limit.encode() + b"x\r\n", True, too_long),
        # A line that does not end, from a peer that stays: it must not take
        # the server's time, let alone its memory.
        (start + at_limit.encode() + b"xx", False, too_long),
    ]
    with Server() as server:
        for data, end, report in peers:
            check(f"{data[:40]!r}...: what comes back", exchange(server.port, data, end), b"")
        check("a line at the limit", exchange(server.port, start + wire(at_limit)),
              answer(at_limit))
        stdout, stderr = server.stop()
    check("serve: stdout", stdout, printed(request_text("configure", at_limit)))
    check("serve: stderr", stderr, printed_errors(*(report for _, _, report in peers)))


def connect(port, receive_buffer=None):
    connection = socket.socket()
    if receive_buffer:
        # Set before connecting, it caps what the system takes in for a
        # reader that does not read.
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    connection.settimeout(WAIT)
    connection.connect(("127.0.0.1", port))
    return connection


def stalling_peers():
    """serve drops a peer that sends nothing, and one that takes nothing of
    its response, each after the timeout and not before, and then answers
    the peer that waited behind it."""
    # A response larger than any buffer on its way, to a reader that takes
    # in little. What the peer sends, what it takes in, what the server says.
    large = ["x" * MAX_LINE] * 16
    peers = [
        (b"", None, "no line of the request arrived"),
        (wire("configure", str(len(large)), *large), 1 << 16,
         "the peer did not take the response"),
    ]
    with Server() as server:
        for request, receive_buffer, report in peers:
            with connect(server.port, receive_buffer) as stalling:
                stalling.sendall(request)
                if request:
                    server.next_line()  # the request, printed just before the response goes
                stalled = time.monotonic()
                behind = exchange(server.port, wire("configure", "0"), wait=PEER_TIMEOUT + LATE)
                check(f"after '{report}': the peer behind it", behind, answer())
                check_timed_out(f"'{report}'", time.monotonic() - stalled)
        stdout, stderr = server.stop()
    check("serve: stdout", stdout,
          printed(request_text("configure"), request_text("configure", *large),
                  request_text("configure")))
    check("serve: stderr", stderr, printed_errors(
        *(f"{report} within {PEER_TIMEOUT} seconds" for _, _, report in peers)))


def bad_servers():
    """send reports a server that misbehaves once it has the request, and
    ends."""
    # What the server answers, whether it then closes the connection, and
    # what send says.
    servers = [
        (wire("OK", "2", "applied port=5020"), True,
         "connection closed before the response was complete"),
        (b"", True, "connection closed before the response was complete"),
        (wire("OK", "1") + b"applied \xff\r\n", True,
         "the response holds a line that is not valid UTF-8"),
        (wire("OK", "1") + b"x" * (MAX_LINE + 2), False,
         f"the response holds a line longer than {MAX_LINE} bytes"),
        (b"", False, f"no line of the response arrived within {PEER_TIMEOUT} seconds"),
    ]
    for response, close, report in servers:
        label = f"answered {response[:20]!r}..., {'closed' if close else 'kept open'}"
        with socket.create_server(("127.0.0.1", 0)) as listener:
            listener.settimeout(WAIT)
            port = str(listener.getsockname()[1])
            sender = subprocess.Popen(demo_command("send", "--port", port, "configure", "clef=𝄞"),
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                peer, _ = listener.accept()
                with peer:
                    peer.settimeout(WAIT)
                    check(f"{label}: the request", receive_all(peer), wire("configure", "1", "clef=𝄞"))
                    accepted = time.monotonic()
                    try:
                        peer.sendall(response)
                    except (BrokenPipeError, ConnectionResetError):
                        pass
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
        check(f"{label}: stderr", stderr, printed_errors(report))
        if not close and not response:
            check_timed_out(f"{label}: send gave up", waited)


def ports():
    """serve on a port in use, and send to a port where nothing listens,
    each fail with one line that names the port."""
    with socket.create_server(("127.0.0.1", 0)) as taken:
        port = taken.getsockname()[1]
        check_one_error_line("serve on a port in use", run_demo("serve", "--port", str(port)),
                             f"cannot listen on 127.0.0.1:{port}: ")
    check_one_error_line("send to a closed port", run_demo("send", "--port", str(port), "x"),
                         f"cannot connect to 127.0.0.1:{port}: ")


CASES = {case.__name__: case for case in (clients, bad_peers, stalling_peers, bad_servers, ports)}
CASES[CASE]()
if failures:
    sys.exit("\n".join(failures))
