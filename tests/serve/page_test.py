"""The live page in a real headless Chromium, 1400 and 390 pixels wide: its
graphs have the server's recent ticks within a second of the page's load,
on an axis of clock time, and fill on from the stream; the page never
scrolls sideways; teams appear in the table, a click shows a team's
threads, a name's right-to-left override turns nothing around it, the other
add-on's branches come as a chart or a sortable table; screenshots go under
the build's artifacts."""

import os
import re
import shutil
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

from serve_support import Server, fail, get_json, vantora_from_arguments, wait_for

# A busy program, so that it is among the busiest teams.
SPOOFED = "\u202egpj.exe"

# The row of the spoofed name, clicked; its name cell's text, where it is
# not in an isolate of its own.
CLICK_SPOOFED = """
const row = [...document.querySelectorAll('#teams tbody tr')].find(
    (row) => row.cells[1].textContent === arguments[0]);
if (!row) return null;
row.click();
const bdi = row.cells[1].querySelector('bdi');
return !!bdi && bdi.textContent === arguments[0] && row.cells[1].textContent === arguments[0];
"""

CHART_POINTS = """
return Object.values(Chart.instances).map((chart) =>
    chart.data.datasets.reduce((sum, set) => sum + set.data.length, 0));
"""


# Each branch's section: its name, whether it is a chart, its table's
# header and first column.
BRANCHES = """
return [...document.querySelectorAll('#branches section')].map((section) => ({
    branch: section.dataset.branch,
    chart: !!section.querySelector('canvas'),
    columns: [...section.querySelectorAll('thead th')].map((th) => th.textContent),
    sorted: [...section.querySelectorAll('thead th.sorted')].map((th) => th.textContent),
    rows: [...section.querySelectorAll('tbody tr')].map((row) => row.cells[0].textContent),
}));
"""

# The average's graph: its points and the labels of its time axis.
AVERAGE_AXIS = """
const chart = Object.values(Chart.instances).find((chart) => chart.canvas.id === 'average');
return chart ? [chart.data.datasets[0].data.length, chart.scales.x.ticks.map((t) => t.label)]
             : [0, []];
"""

# The page's width and the screen's, and what reaches past the screen.
SIDEWAYS = """
const page = document.documentElement;
// What lies in a box that scrolls on its own moves within it, not the page.
const inScroller = (element) => {
    for (let up = element.parentElement; up && up !== document.body; up = up.parentElement)
        if (getComputedStyle(up).overflowX !== 'visible') return true;
    return false;
};
const past = [...document.querySelectorAll('body *')].filter(
    (element) => element.getBoundingClientRect().right > page.clientWidth + 0.5
        && !inScroller(element));
return [page.scrollWidth, page.clientWidth,
        past.slice(0, 5).map((element) => element.tagName + '#' + element.id + '.' + element.className)];
"""

# Ticks of the server before the page opens, for its history to show.
TICKS_BEFORE = 4


def open_page(driver, server, width, artifacts):
    """Loads the page `width` pixels wide: within a second its graphs hold
    the ticks before it, labelled by clock time, and nothing is wider than
    the screen."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": 1500, "deviceScaleFactor": 1, "mobile": width < 600})
    driver.get(server.url + "/")
    loaded = time.monotonic()
    while True:
        points, labels = driver.execute_script(AVERAGE_AXIS)
        if points >= TICKS_BEFORE - 1:
            break
        if time.monotonic() - loaded > 1:
            fail("%d px: %d points in the average's graph a second after the load"
                 % (width, points))
        time.sleep(0.05)
    if not labels or not all(re.fullmatch(r"\d\d:\d\d:\d\d", label) for label in labels):
        fail("%d px: the time axis reads %r, not clock times" % (width, labels))
    screenshot = os.path.join(artifacts, "serve-page-%d.png" % width)
    driver.save_screenshot(screenshot)
    wide, screen, widest = driver.execute_script(SIDEWAYS)
    if wide > screen:
        fail("%d px: the page is %d pixels wide on a screen of %d, by %s"
             % (width, wide, screen, widest))
    print("%d px: %d points at load; screenshot %s" % (width, points, screenshot))


def browser(profile):
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--no-proxy-server", "--window-size=1400,1500",
                     "--user-data-dir=" + profile):
        options.add_argument(argument)
    driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver), options=options)


def main():
    vantora = vantora_from_arguments()
    profile = tempfile.mkdtemp(prefix="vantora-chromium-")
    artifacts = os.environ.get("VANTORA_ARTIFACTS", os.path.join(os.getcwd(), "artifacts"))
    os.makedirs(artifacts, exist_ok=True)
    spoofed = os.path.join(profile, SPOOFED)
    shutil.copy("/usr/bin/yes", spoofed)
    busy = subprocess.Popen([spoofed], stdout=subprocess.DEVNULL)
    with Server(vantora, "--interval", "1") as server:
        driver = browser(profile)
        try:
            driver.set_page_load_timeout(30)
            wait_for("ticks before the page opens",
                     lambda: get_json(server.url + "/api/values")["sequence"] >= TICKS_BEFORE, 60)
            open_page(driver, server, 390, artifacts)
            open_page(driver, server, 1400, artifacts)
            ticks = lambda: int(driver.execute_script("return document.body.dataset.ticks || 0"))
            wait_for("the first ticks on the page", lambda: ticks() >= 3, 90)
            points = driver.execute_script(CHART_POINTS)
            cpus = len(driver.find_elements(By.CSS_SELECTOR, "#cpus canvas"))
            if cpus < 1 or len([p for p in points if p >= 2]) < cpus + 2:
                fail("graphs without data: %d CPUs, points per chart %r" % (cpus, points))
            # The table is drawn anew at every tick: find and click in one go.
            first = driver.execute_script(
                "const row = document.querySelector('#teams tbody tr');"
                "if (row) row.click(); return row ? row.dataset.team : null;")
            if first is None:
                fail("no team in the table")
            seen = ticks()
            wait_for("the stream updating the page", lambda: ticks() >= seen + 2, 60)
            title = driver.find_element(By.ID, "threads-title").text
            if "(" + first + ")" not in title and "no longer" not in title:
                fail("a click on team %s shows %r" % (first, title))
            wait_for("the spoofed name in the table",
                     lambda: driver.execute_script(CLICK_SPOOFED, SPOOFED) is not None, 60)
            if driver.execute_script(CLICK_SPOOFED, SPOOFED) is False:
                fail("the name %r is not isolated in its cell" % SPOOFED)

            def spoofed_title():
                # On a busy machine the team may leave the busiest for a
                # tick, and the table is drawn anew: clicked until its
                # threads show.
                if driver.execute_script(CLICK_SPOOFED, SPOOFED) is None:
                    return False
                return driver.execute_script(
                    "return [...document.querySelectorAll('#threads-title bdi')]"
                    ".map((b) => b.textContent);") == [SPOOFED]
            wait_for("the threads' title isolating the spoofed name", spoofed_title, 60)
            if not driver.find_elements(By.CSS_SELECTOR, "#volumes tbody tr"):
                fail("no volume in the table")
            # The system add-on's branches, by the page's one rule for any
            # add-on's: leaves right below the branch a chart, folders a table.
            sections = {s["branch"]: s for s in driver.execute_script(BRANCHES)}
            if not sections.get("Load", {}).get("chart"):
                fail("no chart of /Load: %r" % sections)
            network = sections.get("Network")
            if (not network or network["chart"] or "lo" not in network["rows"]
                    or "Received Bytes" not in network["columns"]):
                fail("no table of /Network with lo: %r" % network)
            driver.execute_script(
                "[...document.querySelectorAll('#branches section[data-branch=Network] th')]"
                ".find((th) => th.textContent === 'Received Bytes').click();")
            seen = ticks()
            wait_for("a tick after the sort", lambda: ticks() >= seen + 1, 60)
            sorted_by = {s["branch"]: s for s in driver.execute_script(BRANCHES)}["Network"]["sorted"]
            if sorted_by != ["Received Bytes"]:
                fail("the network table is sorted by %r after a click" % sorted_by)
            errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
            if errors:
                fail("the page logged errors: %r" % errors)
            screenshot = os.path.join(artifacts, "serve-page.png")
            driver.save_screenshot(screenshot)
            print("screenshot: " + screenshot)
        finally:
            driver.quit()
            busy.kill()
            busy.wait()
            shutil.rmtree(profile, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
