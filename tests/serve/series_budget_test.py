"""A real Prometheus scrapes two `vantora serve`s every second. The second,
exporting every program, runs a table of hostile names, whose every scrape
promtool finds clean, and tells apart two programs that display alike; then
it stops, and for a minute 20 distinct short-lived programs a second churn
while long-lived ones take turns being busy: the first server's series stay
within the budget, no churned program gets series of its own, and its new
series of teams and programs stay within what the top's admissions allow."""

import os
import shutil
import subprocess
import tempfile
import time
import urllib.parse

from serve_support import (Server, fail, get_json, metrics, query, start_prometheus,
                           vantora_from_arguments, wait_for)

# The README's budget with the default options.
SERIES_BUDGET = 400
CHURN_SECONDS = 60
CHURN_PER_SECOND = 20
TAKING_TURNS = 30
# With the default options: the top teams by CPU and by memory (20 places
# each, 4 series a team) and the top programs by CPU and by memory (10
# places each, 6 series a program) each take one newcomer at once and then
# one a place an hour.
SEAT_SETS = [(20, 4), (20, 4), (10, 6), (10, 6)]

# File names of programs: a newline and the text the kernel writes for one,
# invalid UTF-8, quoting and the exposition's own syntax.
HOSTILE = [b"a\nb", b"a\\012b", b"bad\xffbyte", b"\xc3", b"quote\"d", b"back\\slash",
           b"tab\tand\rcr", b"emoji\xf0\x9f\x98\x80", b"{name=\"x\"} 1", b"-" + b"x" * 200]

# Busy for a moment, then waiting for its input to close.
CHURN_SCRIPT = "i=0; while [ $i -lt 3000 ]; do i=$((i+1)); done; read line"
# Busy for as many steps as each line says, until its input closes.
TURN_SCRIPT = "while read n; do i=0; while [ $i -lt $n ]; do i=$((i+1)); done; done"


def new_series_allowed(seconds):
    return sum(int(1 + places * seconds / 3600) * series for places, series in SEAT_SETS)


def top_series(prometheus, job, start, end):
    """The series of teams and programs, those the top's admissions govern,
    that `job` had between `start` and `end`. Other series may come with
    what other tests on the machine make (a control group, a mount) and are
    bounded by the series budget instead."""
    seen = set()
    for match in ('{%s,team!=""}' % job, '{%s,executable!=""}' % job):
        answer = get_json(prometheus + "/api/v1/series?" + urllib.parse.urlencode(
            {"match[]": match, "start": "%.3f" % start, "end": "%.3f" % end}))
        if answer.get("status") != "success":
            fail("series %s: %r" % (match, answer))
        seen.update(tuple(sorted(labels.items())) for labels in answer["data"])
    return seen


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


def lifetime(started):
    """Seconds the churned program `started` lives: 0.3 to 3."""
    return 0.3 + (started % 10) * 0.3


def churn(folder, turns):
    """Distinct programs, each a file of its own, that live 0.3 to 3 s; and
    every 2 s the next of the long-lived ones busy for a while."""
    shell = os.path.realpath(shutil.which("sh"))
    running = []
    started = 0
    turn = 0
    next_turn = time.monotonic()
    until = time.monotonic() + CHURN_SECONDS
    while time.monotonic() < until:
        path = copy_program(shell, folder, b"churn-%d" % started)
        running.append((time.monotonic() + lifetime(started), path, subprocess.Popen(
            [path, "-c", CHURN_SCRIPT], stdin=subprocess.PIPE)))
        started += 1
        for entry in [entry for entry in running if time.monotonic() > entry[0]]:
            entry[2].stdin.close()
            entry[2].wait()
            os.remove(entry[1])
            running.remove(entry)
        if time.monotonic() >= next_turn:
            turns[turn % len(turns)].stdin.write(b"40000\n")
            turns[turn % len(turns)].stdin.flush()
            turn += 1
            next_turn += 2
        time.sleep(1 / CHURN_PER_SECOND)
    for _, _, child in running:
        child.stdin.close()
        child.wait()
    return started


def value(prometheus, expression):
    result = query(prometheus, expression)
    return float(result[0]["value"][1]) if result else None


def check_hostile_names(url, every, folder):
    every_job = 'instance="127.0.0.1:%d"' % every.port
    wait_for("a scrape of the hostile names",
             lambda: len(query(url, 'vantora_program_teams{%s}' % every_job)) > 0, 30)
    for _ in range(3):
        promtool_clean(metrics(every))
        time.sleep(1)
    # Other copies of this test may run on the machine: ours are told by
    # their files.
    ours = set()
    for name in (b"a\nb", b"a\\012b"):
        found = os.stat(os.path.join(os.fsencode(folder), name))
        ours.add("%d:%d" % (found.st_dev, found.st_ino))
    alike = {}
    for result in query(url, 'vantora_program_teams{%s}' % every_job):
        labels = result["metric"]
        if labels.get("executable") in ours:
            alike.setdefault(labels["executable"], labels["name"])
    if len(alike) != 2 or len(set(alike.values())) != 2:
        fail("the programs a\\nb and a\\\\012b are not two series: %r" % alike)
    if not any("\\xFF" in r["metric"].get("name", "")
               for r in query(url, 'vantora_program_teams{%s}' % every_job)):
        fail("an invalid byte is not written \\xFF")


def check_churn(url, bounded, folder, turns):
    bounded_job = 'instance="127.0.0.1:%d"' % bounded.port
    began = time.monotonic()
    began_wall = time.time()
    before = top_series(url, bounded_job, began_wall - 3600, began_wall)
    started = churn(folder, turns)
    # The ticks that saw the last of them, scraped.
    time.sleep(3)
    seconds = time.monotonic() - began
    created = len(top_series(url, bounded_job, began_wall, time.time()) - before)
    allowed = new_series_allowed(seconds)
    most = value(url, "max_over_time(scrape_samples_scraped{%s}[%ds])"
                 % (bounded_job, int(seconds)))
    print("%d programs churned in %.0f s: at most %s series a scrape, %d new series (%d allowed)"
          % (started, seconds, most, created, allowed))
    if most is None or most > SERIES_BUDGET:
        fail("%s series in a scrape, over the budget of %d" % (most, SERIES_BUDGET))
    if created > allowed:
        fail("%d new series in %.0f s, over the %d the top's admissions allow"
             % (created, seconds, allowed))
    # A program seen in one tick only is never ranked: those that lived
    # less than the interval have no series. A longer-lived one may take a
    # place another process freed, within the admissions counted above.
    answer = get_json(url + "/api/v1/series?" + urllib.parse.urlencode(
        {"match[]": '{%s,name=~"churn-.*"}' % bounded_job,
         "start": "%.3f" % began_wall, "end": "%.3f" % time.time()}))
    named = {labels["name"] for labels in answer.get("data", [])}
    brief = sorted(name for name in named if lifetime(int(name.split("-")[1])) < 1)
    if brief:
        fail("programs that lived less than an interval got series of their own: %r" % brief)
    print("%d longer-lived churned programs took a freed place" % len(named))


def main():
    vantora = vantora_from_arguments()
    if shutil.which("prometheus") is None or shutil.which("promtool") is None:
        fail("prometheus and promtool are needed (apt-get install prometheus)")
    folder = tempfile.mkdtemp(prefix="vantora-series-")
    sleep = os.path.realpath(shutil.which("sleep"))
    shell = os.path.realpath(shutil.which("sh"))
    hostile = [subprocess.Popen([copy_program(sleep, folder, name), "600"]) for name in HOSTILE]
    turns = [subprocess.Popen([copy_program(shell, folder, b"turn-%d" % i), "-c", TURN_SCRIPT],
                              stdin=subprocess.PIPE) for i in range(TAKING_TURNS)]
    prometheus = None
    try:
        with Server(vantora, "--interval", "1") as bounded:
            with Server(vantora, "--interval", "1", "--top-programs", "100000",
                        "--top-teams", "100000") as every:
                for child in hostile:
                    wait_for("the hostile names in /metrics",
                             lambda: 'team="%d"' % child.pid in metrics(every), 60)
                prometheus, url = start_prometheus(
                    folder, ["127.0.0.1:%d" % bounded.port, "127.0.0.1:%d" % every.port])
                wait_for("both targets up", lambda: len(
                    [r for r in query(url, "up") if r["value"][1] == "1"]) == 2, 60)
                check_hostile_names(url, every, folder)
            # Only the bounded server makes series from here on.
            wait_for("the second target down", lambda: len(
                [r for r in query(url, "up") if r["value"][1] == "0"]) == 1, 30)
            check_churn(url, bounded, folder, turns)
    finally:
        for child in hostile + turns:
            child.kill()
            child.wait()
        if prometheus is not None:
            prometheus.kill()
            prometheus.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
