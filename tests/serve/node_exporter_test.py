"""`vantora serve` beside a real node_exporter on loopback, while a dd writes to
the disk and a transfer runs over loopback: the load averages at one moment,
and a disk's and loopback's rates over the same window, agree within 5 %."""

import os
import re
import signal
import socket
import subprocess
import tempfile
import threading
import time

from serve_support import Server, fail, free_port, get, metrics, vantora_from_arguments, wait_for

TOLERANCE = 0.05
WINDOW = 10  # seconds between the two readings the rates are made from
LINE = re.compile(r'^([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\{([^}]*)\})? (\S+)$')
LABEL = re.compile(r'(\w+)="((?:[^"\\]|\\.)*)"')


def parse(text):
    """{(family, {label: value} as sorted tuple): value} of an exposition."""
    values = {}
    for line in text.splitlines():
        found = LINE.match(line)
        if found:
            labels = tuple(sorted(LABEL.findall(found.group(2) or "")))
            values[(found.group(1), labels)] = float(found.group(3))
    return values


def by_label(values, family, label):
    """{label value: value} of one family's series."""
    return {dict(labels)[label]: value for (name, labels), value in values.items()
            if name == family and label in dict(labels)}


def scrape(url):
    status, _, body = get(url)
    if status != 200:
        fail("%s answered %d" % (url, status))
    return body.decode()


def start_node_exporter():
    """node_exporter with the four collectors we compare with, on a free
    loopback port; a port taken meanwhile is retried."""
    for _ in range(5):
        url = "http://127.0.0.1:%d/metrics" % free_port()
        process = subprocess.Popen(
            ["prometheus-node-exporter", "--web.listen-address=" + url[7:-8],
             "--collector.disable-defaults", "--collector.diskstats", "--collector.netdev",
             "--collector.loadavg", "--collector.pressure",
             # Debian's default leaves loopback out.
             "--collector.netdev.device-exclude=^$"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and process.poll() is None:
            try:
                if get(url, timeout=2)[0] == 200:
                    return process, url
            except OSError:
                pass
            time.sleep(0.1)
        process.kill()
        process.wait()
    fail("node_exporter did not start")


def reading_after_a_tick(server, exporter):
    """Both expositions as close to one moment as the server's tick lets: the
    server's right after it published a tick, node_exporter's at once, each
    with the time its values were read."""
    last = "vantora_serve_last_tick_time_seconds"
    first = parse(metrics(server)).get((last, ()))

    def published():
        values = parse(metrics(server))
        return values if values.get((last, ())) != first else None

    ours = wait_for("a new tick", published, 10, step=0.02)
    began = time.time()
    theirs = parse(scrape(exporter))
    return ours, ours[(last, ())], theirs, (began + time.time()) / 2


class Transfer:
    """Bytes over loopback at a steady pace until stopped."""

    def __init__(self, bytes_per_second=20 << 20):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.stopped = threading.Event()
        self.pace = bytes_per_second
        self.threads = [threading.Thread(target=self._receive, daemon=True),
                        threading.Thread(target=self._send, daemon=True)]
        for thread in self.threads:
            thread.start()

    def _receive(self):
        connection, _ = self.listener.accept()
        with connection:
            while connection.recv(1 << 16):
                pass

    def _send(self):
        chunk = b"x" * (1 << 16)
        with socket.create_connection(self.listener.getsockname()) as connection:
            started = time.monotonic()
            sent = 0
            while not self.stopped.is_set():
                connection.sendall(chunk)
                sent += len(chunk)
                ahead = sent / self.pace - (time.monotonic() - started)
                if ahead > 0:
                    time.sleep(ahead)

    def stop(self):
        self.stopped.set()
        for thread in self.threads:
            thread.join(10)
        self.listener.close()


def agree(what, ours, theirs):
    if theirs <= 0 or abs(ours - theirs) > TOLERANCE * theirs:
        fail("%s: vantora %.6g, node_exporter %.6g" % (what, ours, theirs))
    print("%s: vantora %.6g, node_exporter %.6g" % (what, ours, theirs))


def main():
    vantora = vantora_from_arguments()
    artifacts = os.environ.get("VANTORA_ARTIFACTS")
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="vantora-node-", dir=artifacts)
    target = os.path.join(folder, "written")
    # Direct writes reach the disk as they are made, not in bursts of
    # write-back: 4 MiB at a time, about 20 times a second, over the same
    # 4 MiB of a file.
    dd = subprocess.Popen(
        ["sh", "-c", "while :; do dd if=/dev/zero of='%s' bs=1M count=4 oflag=direct "
         "conv=notrunc status=none || exit 1; sleep 0.05; done" % target],
        start_new_session=True)
    transfer = Transfer()
    exporter = None
    try:
        exporter, exporter_url = start_node_exporter()
        with Server(vantora, "--interval", "1") as server:
            wait_for("the disks in /metrics",
                     lambda: "vantora_disks_written_bytes_total{" in metrics(server), 30)
            # One tick more: every counter has passed its first sample.
            reading_after_a_tick(server, exporter_url)
            ours0, at0, theirs0, when0 = reading_after_a_tick(server, exporter_url)
            time.sleep(WINDOW)
            ours1, at1, theirs1, when1 = reading_after_a_tick(server, exporter_url)

            # The kernel moves its load averages every 5 s: one of the two
            # moments may fall across a change.
            matched = False
            for ours, theirs in ((ours0, theirs0), (ours1, theirs1)):
                pairs = [(ours.get(("vantora_load_%d_min" % m, ())),
                          theirs.get(("node_load%d" % m, ()))) for m in (1, 5, 15)]
                if any(o is None or t is None for o, t in pairs):
                    fail("load averages missing: %r" % pairs)
                if all(abs(o - t) <= max(TOLERANCE * t, 0.01) for o, t in pairs):
                    matched = True
            if not matched:
                fail("load averages differ at both moments")

            def rates(family, label, a, b, span):
                before, after = by_label(a, family, label), by_label(b, family, label)
                return {k: (after[k] - before[k]) / span for k in after if k in before}

            ours_span, theirs_span = at1 - at0, when1 - when0
            written = rates("node_disk_written_bytes_total", "device", theirs0, theirs1, theirs_span)
            busy = [disk for disk, rate in written.items() if rate > (1 << 20)]
            if not busy:
                fail("no disk wrote 1 MiB/s under dd: %r" % written)
            # Bytes, which the dd's steady writes make the most of; the count
            # of writes is as much the machine's other small writes, whose
            # bursts the two readings, a moment apart, split differently.
            family = "vantora_disks_written_bytes_total"
            ours_rates = rates(family, "path", ours0, ours1, ours_span)
            for disk in busy:
                if disk not in ours_rates:
                    fail("%s has no %s" % (disk, family))
                agree("%s %s" % (disk, family), ours_rates[disk], written[disk])
            for family, theirs_family in (
                    ("vantora_network_received_bytes_total", "node_network_receive_bytes_total"),
                    ("vantora_network_sent_bytes_total", "node_network_transmit_bytes_total")):
                ours_rates = rates(family, "path", ours0, ours1, ours_span)
                theirs_rates = rates(theirs_family, "device", theirs0, theirs1, theirs_span)
                if "lo" not in ours_rates or "lo" not in theirs_rates:
                    fail("no loopback in %s or %s" % (family, theirs_family))
                agree("lo " + family, ours_rates["lo"], theirs_rates["lo"])
    finally:
        transfer.stop()
        # The loop and its dd, by the group the loop leads.
        os.killpg(dd.pid, signal.SIGKILL)
        dd.wait()
        if exporter is not None:
            exporter.kill()
            exporter.wait()
        if os.path.exists(target):
            os.remove(target)
        os.rmdir(folder)
    print("PASS")


if __name__ == "__main__":
    main()
