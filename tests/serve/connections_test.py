"""What clients cannot do to the server, each bounded in time: slow clients
hold no worker and are dropped at the request deadline; thousands of
connections leave room for others; pipelined and half-closed requests are
answered, and a half-closed connection closed once answered; the statuses
the README gives; trees built at once are bounded in memory; names that are
not this server's are refused (DNS rebinding); --expose decides what an
anonymous client reads; and a root server keeps command lines to itself
unless --expose-cmdline."""

import os
import re
import resource
import shutil
import socket
import tempfile
import threading
import time

from serve_support import Server, fail, get, vantora_from_arguments, wait_for

LOCAL = b"Host: localhost\r\n"


def connect(server, source="127.0.0.1", timeout=10):
    connection = socket.create_connection(("127.0.0.1", server.port), timeout=timeout,
                                          source_address=(source, 0))
    return connection


def read_all(connection):
    data = b""
    try:
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    return data


def statuses(data):
    return [int(found) for found in re.findall(rb"HTTP/1\.1 (\d{3}) ", data)]


def exchange(server, data, half_close=True, timeout=5):
    with connect(server, timeout=timeout) as connection:
        connection.sendall(data)
        if half_close:
            connection.shutdown(socket.SHUT_WR)
        return statuses(read_all(connection))


def closed_after_answers(server, data, count):
    """The request and the half-close sent at once, as a client that has
    nothing more to ask does: every answer comes, then the end, well before
    the 5 s a connection may idle."""
    with connect(server, timeout=3) as connection:
        connection.sendall(data)
        connection.shutdown(socket.SHUT_WR)
        got = b""
        try:
            while True:
                chunk = connection.recv(65536)
                if not chunk:
                    return len(statuses(got)) == count
                got += chunk
        except socket.timeout:
            return False


def probe_within(server, seconds, what):
    began = time.monotonic()
    status, _, _ = get(server.url + "/metrics", timeout=seconds + 5)
    took = time.monotonic() - began
    if status != 200 or took > seconds:
        fail("%s: a probe got %d after %.2f s" % (what, status, took))


def check_slow_clients(server):
    """8 and 16 clients sending a header byte a second: others are answered
    within 1 s throughout, and each slow one is dropped at the deadline."""
    for count in (8, 16):
        slow = [connect(server, timeout=30) for _ in range(count)]
        for connection in slow:
            connection.sendall(b"GET /metrics HTTP/1.1\r\nHost: localhost\r\nX-Slow: ")
        began = time.monotonic()
        open_ones = list(slow)
        while open_ones and time.monotonic() - began < 15:
            for connection in list(open_ones):
                try:
                    connection.sendall(b"a")
                except OSError:
                    open_ones.remove(connection)
            probe_within(server, 1, "%d slow clients" % count)
            time.sleep(1)
        took = time.monotonic() - began
        for connection in slow:
            connection.close()
        if open_ones:
            fail("%d slow clients of %d were still connected after %.0f s"
                 % (len(open_ones), count, took))


def check_many_connections(server):
    """2,000 idle connections from one address: the server refuses beyond
    its bounds and goes on answering another address at once."""
    wanted = 2000
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard < wanted + 100:
        print("skipped 2,000 connections: the descriptor limit is %d" % hard)
        return
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, wanted + 100), hard))
    held = []
    try:
        for _ in range(wanted):
            try:
                held.append(connect(server, source="127.0.0.2", timeout=5))
            except OSError:
                break
        probe_within(server, 1, "%d connections held" % len(held))
        with connect(server) as connection:
            connection.sendall(b"GET /metrics HTTP/1.1\r\n" + LOCAL + b"\r\n")
            if statuses(connection.recv(100)) != [200]:
                fail("a client was refused while another address held %d" % len(held))
    finally:
        for connection in held:
            connection.close()


def check_http_rules(server):
    ask = b"GET /metrics HTTP/1.1\r\n" + LOCAL + b"\r\n"
    cases = [  # what, bytes, half-close, statuses
        ("three pipelined", ask * 3, False, [200, 200, 200]),
        ("three pipelined, then a half-close", ask * 3, True, [200, 200, 200]),
        ("one, then a half-close", ask, True, [200]),
        ("an unknown method", b"BREW /metrics HTTP/1.1\r\n" + LOCAL + b"\r\n", True, [405]),
        ("a GET with a body",
         b"GET /metrics HTTP/1.1\r\n" + LOCAL + b"Content-Length: 3\r\n\r\nabc", True, [413]),
        ("a header without a colon",
         b"GET /metrics HTTP/1.1\r\n" + LOCAL + b"Broken\r\n\r\n", True, [400]),
        ("a header line folded with a space",
         b"GET /metrics HTTP/1.1\r\n" + LOCAL + b"X-A: a\r\n b\r\n\r\n", True, [400]),
        ("a header line folded with a tab",
         b"GET /metrics HTTP/1.1\r\nX-A: a\r\n\tb c\r\n" + LOCAL + b"\r\n", True, [400]),
        ("a space before a header's colon",
         b"GET /metrics HTTP/1.1\r\n" + LOCAL + b"X-A : a\r\n\r\n", True, [400]),
        ("a folded request between two, on one connection",
         ask + b"GET /metrics HTTP/1.1\r\n" + LOCAL + b"X-A: a\r\n b\r\n\r\n" + ask, True,
         [200, 400]),
        ("a control byte in a header",
         b"GET /metrics HTTP/1.1\r\n" + LOCAL + b"X-A: a\x01b\r\n\r\n", True, [400]),
        ("HTTP/1.1 without Host", b"GET /metrics HTTP/1.1\r\n\r\n", True, [400]),
    ]
    for what, data, half_close, expected in cases:
        got = exchange(server, data, half_close)
        if got != expected:
            fail("%s: %s, not %s" % (what, got, expected))
    # The end often comes in the same read as the request: tried a few times.
    tree = b"GET /api/tree?path=/Total&depth=1 HTTP/1.1\r\n" + LOCAL + b"\r\n"
    for what, data, count in (("one", ask, 1), ("three pipelined", ask * 3, 3),
                              ("a tree", tree, 1)):
        for attempt in range(10):
            if not closed_after_answers(server, data, count):
                fail("%s, then a half-close: not answered and closed within 3 s (attempt %d)"
                     % (what, attempt))


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"VmRSS:\s+(\d+) kB", status.read()).group(1)) * 1024


def check_trees_at_once(server):
    """200 /api/tree at once: each is answered, 200 or 503, and memory stays
    within a few trees' worth."""
    before = resident_bytes(server.process.pid)
    answers = []

    def ask(index):
        source = "127.0.0.%d" % (3 + index % 4)
        try:
            with connect(server, source=source, timeout=60) as connection:
                connection.sendall(b"GET /api/tree HTTP/1.1\r\n" + LOCAL
                                   + b"Connection: close\r\n\r\n")
                answers.append(statuses(read_all(connection)[:20]))
        except OSError as error:
            answers.append(str(error))

    threads = [threading.Thread(target=ask, args=(i,)) for i in range(200)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(90)
    after = resident_bytes(server.process.pid)
    odd = [answer for answer in answers if answer not in ([200], [503])]
    if len(answers) != 200 or odd:
        fail("200 trees at once: %d answers, %s" % (len(answers), odd[:3]))
    if os.environ.get("VANTORA_TEST_SANITIZED") == "1":
        print("memory not judged: an instrumented build keeps freed memory in quarantine")
    elif after - before > 64 << 20:
        fail("200 trees at once took memory from %d to %d bytes" % (before, after))
    print("200 trees at once: %d built, %d refused, memory %d -> %d bytes"
          % (answers.count([200]), answers.count([503]), before, after))


def check_host_header(server):
    cases = [  # Host, status
        (b"localhost:%d" % server.port, 200),
        (b"127.0.0.1:%d" % server.port, 200),
        (b"[::1]:%d" % server.port, 200),
        (b"vantora.example:%d" % server.port, 200),
        (b"attacker.example:%d" % server.port, 421),
        (b"localhost.attacker.example", 421),
    ]
    for host, expected in cases:
        got = exchange(server, b"GET /api/values HTTP/1.1\r\nHost: " + host + b"\r\n\r\n")
        if got != [expected]:
            fail("Host %s: %s, not %d" % (host.decode(), got, expected))


def check_exposure(vantora):
    with Server(vantora, "--interval", "1", "--expose", "metrics") as server:
        for path, expected in (("/metrics", 200), ("/api/values", 403), ("/", 403),
                               ("/api/stream", 403)):
            status = get(server.url + path)[0]
            if status != expected:
                fail("--expose metrics: %s answered %d, not %d" % (path, status, expected))


def check_command_lines(vantora):
    """A team that the add-on names by its command line (no program file to
    be read) under a recorded system: a root server shows the program's
    name alone, unless --expose-cmdline."""
    if os.geteuid() != 0:
        print("skipped command lines: only a root server keeps them private")
        return
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
    root = tempfile.mkdtemp(prefix="vantora-cmdline-")
    try:
        shutil.copytree(os.path.join(fixtures, "proc-tree"), root, symlinks=True,
                        dirs_exist_ok=True)
        # No mapping: nothing tells the program's file, only its arguments.
        for name in ("maps", "smaps"):
            open(os.path.join(root, "proc", "300", name), "w").close()
        environment = {"VANTORA_SYSROOT": root, "VANTORA_SOURCE": "files"}
        for arguments, shown in (((), False), (("--expose-cmdline",), True)):
            with Server(vantora, "--interval", "1", *arguments,
                        environment=environment) as server:
                status, _, tree = get(server.url + "/api/tree?path=/Teams/300&depth=1")
                metrics = get(server.url + "/metrics")[2]
                if status != 200:
                    fail("/api/tree of a recorded team answered %d" % status)
                if (b"two words" in tree) != shown:
                    fail("/api/tree %s the command line %s"
                         % ("hid" if shown else "showed", " ".join(arguments)))
                if not shown and b"two words" in metrics:
                    fail("/metrics showed the command line")
                if not shown and b'"display_name":"odd"' not in tree:
                    fail("the team is not named by its program: %r" % tree[:300])
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    vantora = vantora_from_arguments()
    with Server(vantora, "--interval", "1", "--allow-host", "vantora.example") as server:
        wait_for("a first tick", lambda: get(server.url + "/metrics")[0] == 200, 60)
        check_http_rules(server)
        check_host_header(server)
        check_slow_clients(server)
        check_many_connections(server)
        check_trees_at_once(server)
        probe_within(server, 1, "after it all")
    check_exposure(vantora)
    check_command_lines(vantora)
    print("ok")


if __name__ == "__main__":
    main()
