"""A real Prometheus scrapes two `vantora serve`s every second: under a churn
of distinct short-lived programs the first's series stay within the budget
and no churned program gets series of its own (the series it created are
printed); the second, exporting every
program, runs a table of hostile names, whose every scrape promtool finds
clean, and tells apart two programs that display alike."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from serve_support import (Server, fail, metrics, query, start_prometheus,
                           vantora_from_arguments, wait_for)

# The README's budget with the default options.
SERIES_BUDGET = 400
CHURN_SECONDS = 8
CHURN_PER_SECOND = 5

# File names of programs: a newline and the text the kernel writes for one,
# invalid UTF-8, quoting and the exposition's own syntax.
HOSTILE = [b"a\nb", b"a\\012b", b"bad\xffbyte", b"\xc3", b"quote\"d", b"back\\slash",
           b"tab\tand\rcr", b"emoji\xf0\x9f\x98\x80", b"{name=\"x\"} 1", b"-" + b"x" * 200]

# Busy for a moment, then waiting for its input to close.
CHURN_SCRIPT = "i=0; while [ $i -lt 3000 ]; do i=$((i+1)); done; read line"


def promtool_clean(text):
    check = subprocess.run(["promtool", "check", "metrics"], input=text.encode(),
                           capture_output=True)
    if check.returncode != 0 or check.stdout.strip() or check.stderr.strip():
        fail("promtool check metrics: %r %r" % (check.stdout, check.stderr))


def copy_program(source, folder, name):
    path = os.path.join(os.fsencode(folder), name)
    shutil.copyfile(source, path)
    os.chmod(path, 0o755)
    return path


def churn(folder):
    """Distinct programs, each a file of its own, that live less than the
    server's interval."""
    shell = os.path.realpath(shutil.which("sh"))
    running = []
    started = 0
    until = time.monotonic() + CHURN_SECONDS
    while time.monotonic() < until:
        path = copy_program(shell, folder, b"churn-%d" % started)
        running.append((time.monotonic(), subprocess.Popen(
            [path, "-c", CHURN_SCRIPT], stdin=subprocess.PIPE)))
        started += 1
        for began, child in [entry for entry in running if time.monotonic() - entry[0] > 0.4]:
            child.stdin.close()
            child.wait()
            running.remove((began, child))
        time.sleep(1 / CHURN_PER_SECOND)
    for _, child in running:
        child.stdin.close()
        child.wait()
    return started


def value(prometheus, expression):
    result = query(prometheus, expression)
    return float(result[0]["value"][1]) if result else None


def main():
    vantora = vantora_from_arguments()
    if shutil.which("prometheus") is None or shutil.which("promtool") is None:
        fail("prometheus and promtool are needed (apt-get install prometheus)")
    folder = tempfile.mkdtemp(prefix="vantora-series-")
    sleep = os.path.realpath(shutil.which("sleep"))
    paths = [copy_program(sleep, folder, name) for name in HOSTILE]
    hostile = [subprocess.Popen([path, "600"]) for path in paths]
    # Ours by their files: the machine may run other programs named alike.
    ours = {"%d:%d" % (os.stat(path).st_dev, os.stat(path).st_ino) for path in paths}
    prometheus = None
    try:
        with Server(vantora, "--interval", "1") as bounded, \
                Server(vantora, "--interval", "1", "--top-programs", "100000",
                       "--top-teams", "100000") as every:
            for child in hostile:
                wait_for("the hostile names in /metrics",
                         lambda: 'team="%d"' % child.pid in metrics(every), 60)
            prometheus, url = start_prometheus(
                folder, ["127.0.0.1:%d" % bounded.port, "127.0.0.1:%d" % every.port])
            bounded_job = 'instance="127.0.0.1:%d"' % bounded.port
            every_job = 'instance="127.0.0.1:%d"' % every.port
            wait_for("both targets up",
                     lambda: len([r for r in query(url, "up") if r["value"][1] == "1"]) == 2, 60)
            wait_for("a scrape of the hostile names",
                     lambda: len(query(url, 'vantora_program_teams{%s}' % every_job)) > 0, 30)

            began = time.time()
            started = churn(folder)
            # The ticks that saw the last of them, scraped.
            time.sleep(3)
            window = int(time.time() - began) + 1
            # Prometheus' count of the new series each scrape of the target made.
            created = value(url, "sum_over_time(scrape_series_added{%s}[%ds])"
                            % (bounded_job, window)) or 0

            for _ in range(3):
                promtool_clean(metrics(every))
                time.sleep(1)

            most = value(url, "max_over_time(scrape_samples_scraped{%s}[1m])" % bounded_job)
            if most is None or most > SERIES_BUDGET:
                fail("%s series in a scrape, over the budget of %d" % (most, SERIES_BUDGET))
            churned = query(url, 'count(count_over_time({%s,name=~"churn-.*"}[1m]))'
                            % bounded_job)
            if churned:
                fail("churned programs got series of their own: %r" % churned)
            # Not bounded here: the machine's own long-lived processes that
            # take turns in the top make new series too.
            print("%d programs churned: at most %d series a scrape, %d series created"
                  % (started, most, created))

            alike = {}
            for result in query(url, 'vantora_program_teams{%s}' % every_job):
                labels = result["metric"]
                if labels.get("executable") in ours and \
                        labels.get("name") in ("a\nb", "a\\\\012b", "a\\012b"):
                    alike.setdefault(labels["executable"], labels["name"])
            if len(alike) != 2:
                fail("the programs a\\nb and a\\\\012b are not two series: %r" % alike)
            if not any("\\xFF" in r["metric"].get("name", "")
                       for r in query(url, 'vantora_program_teams{%s}' % every_job)):
                fail("an invalid byte is not written \\xFF")
    finally:
        for child in hostile:
            child.kill()
            child.wait()
        if prometheus is not None:
            prometheus.kill()
            prometheus.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
