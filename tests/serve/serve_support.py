"""What the server's tests share: starting `vantora serve` on a loopback port
it picks, plain HTTP to loopback, and bounded waiting for a state."""

import json
import os
import re
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

# Loopback only: no proxy from the environment is ever asked.
_opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, timeout, step=0.2):
    """Polls `check` until it returns something true; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            fail("gave up waiting for " + what)
        time.sleep(step)


def get(url, timeout=10, headers=None, method="GET"):
    """(status, headers, body) of a request; errors are answers too."""
    request = urllib.request.Request(url, headers=headers or {}, method=method)
    try:
        with _opener.open(request, timeout=timeout) as response:
            return response.status, dict(response.headers), response.read()
    except urllib.error.HTTPError as error:
        return error.code, dict(error.headers), error.read()


def get_json(url, **options):
    status, _, body = get(url, **options)
    if status != 200:
        fail("%s answered %d: %r" % (url, status, body[:200]))
    return json.loads(body)


def free_port():
    """A port free now on loopback, for programs that cannot take port 0."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """`vantora serve` on a free loopback port, stopped on exit."""

    def __init__(self, vantora, *arguments, expect_start=True, environment=None):
        self.process = subprocess.Popen(
            [vantora, "serve", "--listen", "127.0.0.1:0", *arguments],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, **(environment or {})))
        self.port = None
        if not expect_start:
            return
        line = self.process.stdout.readline()
        found = re.search(r"127\.0\.0\.1:(\d+)/", line)
        if not found:
            self.stop()
            fail("serve did not start: %r %r" % (line, self.process.stderr.read()))
        self.port = int(found.group(1))
        self.scheme = "https" if line.find("https://") >= 0 else "http"
        self.url = "%s://127.0.0.1:%d" % (self.scheme, self.port)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def metrics(server):
    status, _, body = get(server.url + "/metrics")
    if status != 200:
        fail("/metrics answered %d" % status)
    return body.decode()


def cpu_seconds_of(pid):
    """utime + stime of a process from /proc, in seconds."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def vantora_from_arguments():
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        fail("usage: %s PATH-OF-VANTORA" % sys.argv[0])
    return sys.argv[1]


def query(prometheus, expression, at=None):
    parameters = {"query": expression}
    if at is not None:
        parameters["time"] = "%.3f" % at
    answer = get_json(prometheus + "/api/v1/query?" + urllib.parse.urlencode(parameters))
    if answer.get("status") != "success":
        fail("query %s: %r" % (expression, answer))
    return answer["data"]["result"]


def start_prometheus(folder, targets):
    """Prometheus scraping `targets` every second, on a free loopback port; a
    port taken meanwhile is retried."""
    config = os.path.join(folder, "prometheus.yml")
    with open(config, "w") as out:
        out.write("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                  "scrape_configs:\n  - job_name: vantora\n"
                  "    static_configs:\n      - targets: [%s]\n"
                  % ", ".join("'%s'" % target for target in targets))
    for attempt in range(5):
        port = free_port()
        process = subprocess.Popen(
            ["prometheus", "--config.file=" + config,
             "--storage.tsdb.path=" + os.path.join(folder, "data-%d" % attempt),
             "--web.listen-address=127.0.0.1:%d" % port, "--log.level=warn"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        url = "http://127.0.0.1:%d" % port
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and process.poll() is None:
            if _ready(url):
                return process, url
            time.sleep(0.2)
        process.kill()
        process.wait()
    fail("prometheus did not start")


def _ready(url):
    try:
        return get(url + "/-/ready", timeout=2)[0] == 200
    except OSError:
        return False
