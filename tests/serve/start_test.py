"""How the server starts and ends: a port already taken is refused, SIGTERM
at any moment of start-up ends it within 2 s with the port released, it
serves under a small descriptor limit and a small address space, an
encrypted TLS key is refused without a prompt, and wrong passwords slow
down the guesser alone."""

import base64
import os
import random
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import warnings

from serve_support import Server, fail, free_port, get, vantora_from_arguments, wait_for

with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    import crypt


def start(vantora, port, *arguments, limits=None):
    def apply_limits():
        for which, value in (limits or {}).items():
            resource.setrlimit(which, (value, value))
    return subprocess.Popen(
        [vantora, "serve", "--listen", "127.0.0.1:%d" % port, "--interval", "1", *arguments],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        preexec_fn=apply_limits)


def port_free(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def ended_within(process, seconds):
    try:
        process.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return False


def check_port_taken(vantora):
    port = free_port()
    first = start(vantora, port)
    try:
        if "serving" not in first.stdout.readline():
            fail("the first server did not start")
        second = start(vantora, port)
        if not ended_within(second, 20):
            fail("a second server on a port taken kept running")
        message = second.stderr.read()
        if second.returncode != 1 or "in use" not in message:
            fail("a second server on a port taken: exit %d, %r" % (second.returncode, message))
    finally:
        first.terminate()
        ended_within(first, 10)


def check_signals(vantora):
    """SIGTERM or SIGINT at random moments from the start: each run ends
    within 2 s of it, exit 0 (or by the signal, before the server takes
    them), and leaves its port free."""
    randomness = random.Random(30)
    for run in range(12):
        port = free_port()
        process = start(vantora, port)
        time.sleep(randomness.uniform(0, 0.6))
        sent_signal = signal.SIGINT if run % 2 else signal.SIGTERM
        process.send_signal(sent_signal)
        sent = time.monotonic()
        if not ended_within(process, 2):
            fail("run %d: the server was still running 2 s after the signal" % run)
        took = time.monotonic() - sent
        # Before the server takes the signals, the signal's own action ends it.
        if process.returncode not in (0, -sent_signal):
            fail("run %d: exit %d after the signal: %s" % (run, process.returncode,
                                                           process.stderr.read()))
        if not wait_for("the port released", lambda: port_free(port), 5):
            fail("run %d: the port stayed taken" % run)
        process.stdout.close()
        process.stderr.close()
        print("run %d: ended %.2f s after the signal" % (run, took))


def check_few_descriptors(vantora):
    """An open-file limit of 256: the server listens, and its connections
    still have room beside the files the kits keep."""
    port = free_port()
    process = start(vantora, port, limits={resource.RLIMIT_NOFILE: 256})
    try:
        if "serving" not in process.stdout.readline():
            fail("256 descriptors: the server did not start: %r" % process.stderr.read())
        url = "http://127.0.0.1:%d" % port
        for path in ("/metrics", "/api/tree", "/metrics"):
            try:
                status = get(url + path, timeout=30)[0]
            except OSError as error:
                status = error
            if status != 200:
                fail("256 descriptors: %s answered %s" % (path, status))
    finally:
        process.terminate()
        ended_within(process, 10)


def answers_while_short(port, seconds):
    """Trees, values, metrics and the stream asked four at a time for
    `seconds`; the statuses seen, or "closed" where one got none (a reset
    included)."""
    seen = {}
    lock = threading.Lock()

    def ask(path):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=20) as connection:
                connection.sendall(b"GET " + path + b" HTTP/1.1\r\nHost: localhost\r\n"
                                   b"Connection: close\r\n\r\n")
                head = connection.recv(12)
                status = head[9:12].decode() if head.startswith(b"HTTP/1.1 ") else "closed"
        except (ConnectionResetError, BrokenPipeError):
            # Dropped when the library could not take the connection: none either.
            status = "closed"
        except OSError as error:
            status = type(error).__name__
        with lock:
            seen[status] = seen.get(status, 0) + 1

    paths = (b"/api/tree", b"/api/tree?depth=3", b"/api/values", b"/metrics")
    began = time.monotonic()
    while time.monotonic() - began < seconds:
        askers = [threading.Thread(target=ask, args=(path,)) for path in paths]
        for asker in askers:
            asker.start()
        for asker in askers:
            asker.join(30)
    return seen


def check_small_address_space(vantora):
    """Under `ulimit -v 150000` a whole tree does not fit: trees and ticks
    find memory short at every moment of their making, again and again
    (ticks every 0.2 s, four requests at once). The server answers 503
    and skips ticks, and never ends."""
    if os.environ.get("VANTORA_TEST_SANITIZED") == "1":
        print("skipped the small address space: an instrumented build maps terabytes of shadow")
        return
    for run in range(6):
        port = free_port()
        process = subprocess.Popen(
            [vantora, "serve", "--listen", "127.0.0.1:%d" % port, "--interval", "0.2"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (150000 << 10,) * 2))
        try:
            if "serving" not in process.stdout.readline():
                fail("150 MB of address space: the server did not start: %r"
                     % process.stderr.read())
            seen = answers_while_short(port, 1.5)
            if process.poll() is not None:
                fail("150 MB of address space, run %d: the server ended (%d) after %s: %s"
                     % (run, process.returncode, seen, process.stderr.read()[-300:]))
            odd = set(seen) - {"200", "503", "closed"}
            if odd:
                fail("150 MB of address space, run %d: %s" % (run, seen))
            print("150 MB of address space, run %d: %s" % (run, seen))
        finally:
            process.terminate()
            ended_within(process, 10)
            process.stdout.close()
            process.stderr.close()


def check_encrypted_key(vantora, folder):
    key = os.path.join(folder, "locked.pem")
    certificate = os.path.join(folder, "locked.crt")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-days", "1",
                    "-passout", "pass:secret", "-subj", "/CN=127.0.0.1", "-keyout", key,
                    "-out", certificate], check=True, capture_output=True)
    config = os.path.join(folder, "locked.yml")
    with open(config, "w") as out:
        out.write("tls_server_config:\n  cert_file: locked.crt\n  key_file: locked.pem\n")
    process = start(vantora, free_port(), "--web-config", config)
    if not ended_within(process, 10):
        fail("an encrypted key: the server waited (for a pass phrase?)")
    message = process.stderr.read()
    if process.returncode != 1 or "encrypted" not in message:
        fail("an encrypted key: exit %d, %r" % (process.returncode, message))


def authorization(password):
    return "Basic " + base64.b64encode(("alice:" + password).encode()).decode()


def status_from(port, source, password):
    with socket.create_connection(("127.0.0.1", port), timeout=30,
                                  source_address=(source, 0)) as connection:
        connection.sendall(b"GET /metrics HTTP/1.1\r\nHost: localhost\r\nAuthorization: "
                           + authorization(password).encode() + b"\r\nConnection: close\r\n\r\n")
        answer = connection.recv(100)
    return int(answer.split()[1]) if answer.startswith(b"HTTP/1.1 ") else None


def check_backoff(vantora, folder):
    hashed = crypt.crypt("right horse", crypt.mksalt(crypt.METHOD_BLOWFISH, rounds=16))
    config = os.path.join(folder, "users.yml")
    with open(config, "w") as out:
        out.write("basic_auth_users:\n  alice: '%s'\n" % hashed)
    with Server(vantora, "--interval", "1", "--web-config", config) as server:
        seen = [status_from(server.port, "127.0.0.1", "wrong horse") for _ in range(10)]
        if 429 not in seen or seen[:3] != [401, 401, 401]:
            fail("ten wrong passwords: %s" % seen)
        began = time.monotonic()
        other = status_from(server.port, "127.0.0.2", "right horse")
        took = time.monotonic() - began
        if other != 200 or took > 1:
            fail("another client was answered %s after %.2f s" % (other, took))
        if status_from(server.port, "127.0.0.1", "right horse") != 429:
            fail("the guesser was let try again at once")


def main():
    vantora = vantora_from_arguments()
    folder = tempfile.mkdtemp(prefix="vantora-start-")
    try:
        check_port_taken(vantora)
        check_signals(vantora)
        check_few_descriptors(vantora)
        check_small_address_space(vantora)
        check_encrypted_key(vantora, folder)
        check_backoff(vantora, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
