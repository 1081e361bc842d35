"""A real Prometheus scrapes `vantora serve` every second: the target is up,
a busy child's CPU rate matches /proc, a volume's capacity matches statvfs,
an ended team leaves, promtool finds nothing wrong with a scrape, a
scrape that asks for gzip gets the same text gzipped, and requests are
counted by path and status."""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from serve_support import (Server, cpu_seconds_of, fail, get, metrics, query,
                           start_prometheus, vantora_from_arguments, wait_for)


BUSY_TENTH = """
import time
while True:
    until = time.process_time() + 0.01
    while time.process_time() < until:
        pass
    time.sleep(0.09)
"""


# A tick's counter reaches a scrape this late at most: the interval, the
# tick's own duration and the scrape's timing.
LAG_ALLOWED = 5.0
SCRAPE_JITTER = 0.5


class CpuRecord:
    """The child's CPU time from /proc every 50 ms, on a thread of its own."""

    def __init__(self, pid):
        self.pid = pid
        self.readings = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run)

    def start(self):
        self.thread.start()

    def stop(self):
        self.done.set()
        self.thread.join()

    def _run(self):
        while not self.done.is_set():
            self.readings.append((time.time(), cpu_seconds_of(self.pid)))
            self.done.wait(0.05)

    def _at(self, when):
        earlier = [cpu for at, cpu in self.readings if at <= when]
        if not earlier:
            fail("no /proc reading of the child before %.3f" % when)
        return earlier[-1]

    def rates(self, start, end, lag):
        """The lowest and highest CPU rates over [start, end] with either
        edge moved back by up to `lag` seconds."""
        shifts = [lag * step / 10 for step in range(11)]
        found = [(self._at(end - late) - self._at(start - early)) / (end - start)
                 for early in shifts for late in shifts]
        return min(found), max(found)


def tick_seconds(text):
    found = re.search(r"^vantora_serve_tick_duration_seconds (\S+)$", text, re.M)
    return float(found.group(1)) if found else 0.0


def watch_ticks(server, seconds, longest):
    """Waits `seconds`, returning the longest tick seen meanwhile."""
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        longest = max(longest, tick_seconds(metrics(server)))
        time.sleep(0.25)
    return longest


def raise_priority():
    try:
        os.nice(-10)
    except OSError:
        pass


def main():
    vantora = vantora_from_arguments()
    if shutil.which("prometheus") is None or shutil.which("promtool") is None:
        fail("prometheus and promtool are needed (apt-get install prometheus)")
    # Busy a tenth of the time: a share a loaded machine still grants, so
    # that the rate does not swing within the window.
    # Raised above the rest where allowed, so that a loaded machine's
    # contention does not make it swing.
    busy = subprocess.Popen([sys.executable, "-c", BUSY_TENTH], preexec_fn=raise_priority)
    idle = subprocess.Popen(["sleep", "600"])
    folder = tempfile.mkdtemp(prefix="vantora-prometheus-")
    prometheus = None
    try:
        # Both are selected, so they are exported whatever else the machine runs.
        with Server(vantora, "--interval", "1", "--select", "/Teams/%d" % busy.pid,
                    "--select", "/Teams/%d" % idle.pid) as server:
            wait_for("the busy child in /metrics",
                     lambda: 'team="%d"' % busy.pid in metrics(server), 60)
            check = subprocess.run(["promtool", "check", "metrics"], input=metrics(server),
                                   capture_output=True, text=True)
            if check.returncode != 0 or check.stdout.strip() or check.stderr.strip():
                fail("promtool check metrics: %s%s" % (check.stdout, check.stderr))
            # The suite's add-on with a branch of its own, named by the documented rule.
            scrape = metrics(server)
            for line in ("vantora_probe_1_min 0.5", "vantora_probe_space_bytes 2048",
                         "vantora_probe_share_ratio 0.25",
                         'vantora_serve_branch_series_dropped{branch="Probe"} 0'):
                if line not in scrape.splitlines():
                    fail("no \"%s\" in a scrape" % line)
            # A rate per second is summed back into a counter.
            if '# TYPE vantora_probe_read_bytes_total counter' not in scrape.splitlines():
                fail("no counter vantora_probe_read_bytes_total in a scrape")

            # As Prometheus asks: the tick's text, gzipped.
            status, headers, body = get(server.url + "/metrics",
                                        headers={"Accept-Encoding": "gzip"})
            if status != 200 or headers.get("Content-Encoding") != "gzip" \
                    or headers.get("Vary") != "Accept-Encoding":
                fail("a gzip scrape answered %d with %r" % (status, headers))
            if not re.search(rb"\nvantora_serve_ticks_total \d+\n", gzip.decompress(body)):
                fail("a gzip scrape is not the metrics text")
            status, headers, _ = get(server.url + "/metrics",
                                     headers={"Accept-Encoding": "gzip;q=0, identity"})
            if "Content-Encoding" in headers:
                fail("gzip;q=0 was answered with %r" % headers["Content-Encoding"])

            # Requests counted by path and status; a path not served is "other".
            get(server.url + "/no/such/page")
            wait_for("requests counted", lambda: all(
                line in metrics(server) for line in (
                    'vantora_serve_requests_total{path="/metrics",status="200"}',
                    'vantora_serve_requests_total{path="other",status="404"} 1\n')), 30)

            prometheus, url = start_prometheus(folder, ["127.0.0.1:%d" % server.port])
            wait_for("up == 1", lambda: [r for r in query(url, "up") if r["value"][1] == "1"], 60)
            series = 'vantora_team_cpu_seconds_total{team="%d",mode="user"}' % busy.pid
            wait_for("a few scrapes of the busy child",
                     lambda: len(query(url, "count_over_time(%s[1m])" % series)) == 1
                     and float(query(url, "count_over_time(%s[1m])" % series)[0]["value"][1]) >= 4,
                     60)
            # A scrape shows the counter of the server's last tick, which may
            # be up to an interval and a tick's duration old, so the rate is
            # judged against /proc over every window shifted by that much.
            recorded = CpuRecord(busy.pid)
            recorded.start()
            try:
                longest_tick = watch_ticks(server, LAG_ALLOWED + 1, 0.0)
                start = time.time()
                longest_tick = watch_ticks(server, 20, longest_tick)
                end = time.time()
                # The scrape that covers `end` must have landed before asking.
                longest_tick = watch_ticks(server, 2.5, longest_tick)
            finally:
                recorded.stop()
            lag = 1 + longest_tick + SCRAPE_JITTER
            if lag > LAG_ALLOWED:
                fail("a tick took %.2f s: the window's /proc record does not reach back "
                     "far enough" % longest_tick)
            window = int(round(end - start))
            low, high = recorded.rates(start, end, lag)
            result = query(url, 'sum(rate(vantora_team_cpu_seconds_total{team="%d"}[%ds]))'
                           % (busy.pid, window), at=end)
            if not result:
                fail("no rate for the busy child")
            rate = float(result[0]["value"][1])
            if not 0.8 * low <= rate <= 1.2 * high:
                fail("busy child: rate %.3f, /proc says %.3f to %.3f CPU over %d s "
                     "(a tick up to %.2f s behind)" % (rate, low, high, window, lag))
            expected = (low + high) / 2
            print("busy child: rate %.3f CPU, /proc %.3f" % (rate, expected))

            stat = os.statvfs("/")
            capacity = stat.f_blocks * stat.f_frsize
            volumes = query(url, "vantora_volume_capacity_bytes")
            # The provider gives MiB as a float: exact to its 24 bits.
            if not any(abs(float(v["value"][1]) - capacity) <= capacity * 2 ** -22
                       for v in volumes):
                fail("no volume of capacity %d: %r" % (capacity, volumes))

            wait_for("the idle child exported",
                     lambda: query(url, 'vantora_team_memory_bytes{team="%d"}' % idle.pid), 60)
            idle.kill()
            idle.wait()
            wait_for("the ended child gone from the latest scrape",
                     lambda: not query(url, 'vantora_team_memory_bytes{team="%d"}' % idle.pid),
                     60)
            wait_for("the ended child gone from /metrics",
                     lambda: 'team="%d"' % idle.pid not in metrics(server), 30)
    finally:
        busy.kill()
        idle.kill()
        busy.wait()
        idle.wait()
        if prometheus is not None:
            prometheus.kill()
            prometheus.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
