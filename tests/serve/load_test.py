"""50 clients at once for 30 s, half scraping /metrics as fast as they can,
half reading /api/stream, while the server ticks: no tick begins late by
more than its interval, no request fails, the server's memory stays flat."""

import os
import re
import socket
import threading
import time

from serve_support import Server, fail, get, metrics, vantora_from_arguments, wait_for

INTERVAL = 2
SECONDS = 30
CLIENTS = 50


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"VmRSS:\s+(\d+) kB", status.read()).group(1)) * 1024


def gauge(text, name):
    found = re.search(r"^%s (\S+)$" % name, text, re.M)
    return float(found.group(1)) if found else None


def main():
    vantora = vantora_from_arguments()
    with Server(vantora, "--interval", str(INTERVAL)) as server:
        wait_for("two ticks", lambda: (gauge(metrics(server), "vantora_serve_ticks_total") or 0)
                 >= 2, 60)
        ticks_before = gauge(metrics(server), "vantora_serve_ticks_total")
        stop_at = time.monotonic() + SECONDS
        failures = []
        scrapes = [0] * (CLIENTS // 2)
        events = [0] * (CLIENTS - CLIENTS // 2)
        late = []

        def scraper(index):
            while time.monotonic() < stop_at and len(failures) < 10:
                try:
                    status, _, body = get(server.url + "/metrics", timeout=10)
                except OSError as error:
                    failures.append("scrape: %s" % error)
                    continue
                if status != 200:
                    failures.append("scrape: %d" % status)
                    continue
                scrapes[index] += 1
                late.append(gauge(body.decode(), "vantora_serve_tick_late_seconds") or 0)

        def streamer(index):
            try:
                # A tick may take seconds on a machine of many processes
                # under a sanitizer build.
                with socket.create_connection(("127.0.0.1", server.port), timeout=60) as stream:
                    stream.sendall(b"GET /api/stream HTTP/1.1\r\nHost: localhost\r\n\r\n")
                    buffered = b""
                    while time.monotonic() < stop_at:
                        chunk = stream.recv(65536)
                        if not chunk:
                            failures.append("stream %d closed" % index)
                            return
                        buffered += chunk
                        events[index] += buffered.count(b"\nevent: tick\n")
                        buffered = buffered[buffered.rfind(b"\n"):]
            except OSError as error:
                failures.append("stream %d: %s" % (index, error))

        threads = [threading.Thread(target=scraper, args=(i,)) for i in range(len(scrapes))]
        threads += [threading.Thread(target=streamer, args=(i,)) for i in range(len(events))]
        for thread in threads:
            thread.start()
        time.sleep(5)
        memory_before = resident_bytes(server.process.pid)
        for thread in threads:
            thread.join(SECONDS + 90)
        memory_after = resident_bytes(server.process.pid)
        text = metrics(server)

        if failures:
            fail("%d failures, the first: %s" % (len(failures), failures[:3]))
        if any(thread.is_alive() for thread in threads):
            fail("a client did not finish")
        ticks = gauge(text, "vantora_serve_ticks_total") - ticks_before
        expected_events = ticks - 3
        if min(events) < expected_events:
            fail("a stream saw %d of the server's %d ticks" % (min(events), ticks))
        worst = max(late)
        if worst > INTERVAL:
            fail("a tick began %.2f s late" % worst)
        growth = memory_after - memory_before
        if os.environ.get("VANTORA_TEST_SANITIZED") == "1":
            print("memory not judged: an instrumented build keeps freed memory in quarantine")
        elif growth > max(0.25 * memory_before, 16 << 20):
            fail("memory grew from %d to %d bytes" % (memory_before, memory_after))
        # A tick that takes longer than the interval (a machine of many
        # processes, a sanitizer build) is the tick's own cost, not the
        # clients': the next begins at once, and is not counted late.
        print("%d scrapes, %d..%d events a stream, a tick %.3f s late at worst, %s ticks "
              "overran, memory %d -> %d bytes"
              % (sum(scrapes), min(events), max(events), worst,
                 gauge(text, "vantora_serve_tick_overruns_total"), memory_before, memory_after))
        if get(server.url + "/metrics")[0] != 200:
            fail("the server stopped answering")
    print("ok")


if __name__ == "__main__":
    main()
