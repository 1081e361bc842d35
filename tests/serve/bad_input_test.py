"""What the server refuses, and how: oversized headers and URLs, unknown
paths, methods other than GET, a client that never finishes its headers, a
wrong password, a web config whose TLS files are missing; and that TLS with
basic auth serves who knows the password."""

import base64
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import time
import warnings

from serve_support import Server, fail, get, vantora_from_arguments, wait_for

with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    import crypt


def status_of(server, target, headers=b""):
    """The status of a hand-written request, or None when the connection closes."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as connection:
        connection.sendall(b"GET " + target + b" HTTP/1.1\r\nHost: localhost\r\n" + headers + b"\r\n")
        answer = connection.recv(200)
    return int(answer.split()[1]) if answer.startswith(b"HTTP/1.1 ") else None


def check_refusals(server):
    cases = [  # what, method, path, statuses accepted
        ("an unknown path", "GET", "/nothing-here", {404}),
        ("an unknown API", "GET", "/api/nothing", {404}),
        ("an unknown value", "GET", "/api/values?path=/Nothing", {404}),
        ("an unknown tree path", "GET", "/api/tree?path=/Nothing", {404}),
        ("a bad depth", "GET", "/api/tree?depth=x", {400}),
        ("POST", "POST", "/metrics", {405}),
        ("PUT", "PUT", "/", {405}),
        ("DELETE", "DELETE", "/api/values", {405}),
    ]
    for what, method, path, statuses in cases:
        status, headers, _ = get(server.url + path, method=method)
        if status not in statuses:
            fail("%s: %d, not %s" % (what, status, statuses))
        if status == 405 and "GET" not in headers.get("Allow", ""):
            fail("%s: 405 without Allow" % what)
    long_url = b"/metrics?" + b"a" * 20000
    if status_of(server, long_url) not in (414, None):
        fail("a 20 kB URL was not refused")
    many = b"".join(b"X-Filler-%d: %s\r\n" % (i, b"b" * 500) for i in range(100))
    if status_of(server, b"/metrics", many) not in (431, 400, None):
        fail("50 kB of headers were not refused")
    huge = b"X-Huge: " + b"c" * 20000 + b"\r\n"
    if status_of(server, b"/metrics", huge) not in (431, 400, None):
        fail("a 20 kB header line was not refused")
    if status_of(server, b"/metrics") != 200:
        fail("the server stopped answering after the refusals")


def check_slow_client(server):
    """A client that never finishes its headers is dropped after the timeout."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as connection:
        connection.sendall(b"GET /metrics HTTP/1.1\r\nHost: localhost\r\nX-Slow: ")
        began = time.monotonic()
        closed = connection.recv(100)
        took = time.monotonic() - began
    if closed not in (b"",) and not closed.startswith(b"HTTP/1.1 408") \
            and not closed.startswith(b"HTTP/1.1 400"):
        fail("a client that never finished its headers got %r" % closed)
    if took > 20:
        fail("a stalled client was held %.1f s" % took)


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write(text)
    return path


def check_web_config(vantora, folder):
    hashed = crypt.crypt("right horse", crypt.mksalt(crypt.METHOD_BLOWFISH, rounds=16))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-keyout", os.path.join(folder, "key.pem"),
                    "-out", os.path.join(folder, "cert.pem")],
                   check=True, capture_output=True)
    config = write(folder, "web.yml",
                   "tls_server_config:\n  cert_file: cert.pem\n  key_file: key.pem\n"
                   "basic_auth_users:\n  alice: '%s'\n" % hashed)
    context = ssl.create_default_context(cafile=os.path.join(folder, "cert.pem"))
    context.check_hostname = False
    with Server(vantora, "--interval", "1", "--web-config", config) as server:
        if server.scheme != "https":
            fail("TLS configured, but the server says %s" % server.scheme)

        def fetch(password):
            request_headers = {}
            if password is not None:
                token = base64.b64encode(("alice:" + password).encode()).decode()
                request_headers["Authorization"] = "Basic " + token
            import urllib.request
            request = urllib.request.Request(server.url + "/metrics", headers=request_headers)
            opener = urllib.request.build_opener(urllib.request.ProxyHandler({}),
                                                 urllib.request.HTTPSHandler(context=context))
            try:
                with opener.open(request, timeout=10) as response:
                    return response.status
            except urllib.error.HTTPError as error:
                return error.code

        for password, expected in (("wrong horse", 401), (None, 401), ("right horse", 200),
                                   ("right horse", 200)):
            status = fetch(password)
            if status != expected:
                fail("password %r: %d, not %d" % (password, status, expected))

    missing = write(folder, "missing.yml",
                    "tls_server_config:\n  cert_file: nowhere.pem\n  key_file: key.pem\n")
    bad = [
        (missing, "nowhere.pem"),
        (write(folder, "half.yml", "tls_server_config:\n  cert_file: cert.pem\n"), "key_file"),
        (write(folder, "plain.yml", "basic_auth_users:\n  bob: secret\n"), "bcrypt"),
        (write(folder, "unknown.yml", "http_server_config:\n  http2: true\n"),
         "http_server_config"),
        (os.path.join(folder, "absent.yml"), "absent.yml"),
    ]
    for config, mentioned in bad:
        server = Server(vantora, "--web-config", config, expect_start=False)
        try:
            code = server.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            server.stop()
            fail("%s: the server started" % config)
        message = server.process.stderr.read()
        if code == 0 or mentioned not in message:
            fail("%s: exit %d, %r does not name %s" % (config, code, message, mentioned))


def main():
    vantora = vantora_from_arguments()
    folder = tempfile.mkdtemp(prefix="vantora-web-")
    try:
        with Server(vantora, "--interval", "1") as server:
            wait_for("a first tick", lambda: get(server.url + "/metrics")[0] == 200, 60)
            check_refusals(server)
            check_slow_client(server)
        check_web_config(vantora, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
