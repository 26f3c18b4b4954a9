#!/usr/bin/python3
"""The page in headless Chromium, served from the built site on 127.0.0.1
only: every program runs; its output shows before the closing wait; a typed
line and the end-of-input control each end the wait with status 0; a bad
token shows the report with status 1 and no wait; the list is drawn with
the right boxes and the right ones marked; the report's address resolves
in the module's debug information; the page works from the keyboard
alone and at a phone's width; a screenshot is not blank.

usage: page_test.py SITE_DIR PROGRAM_TABLE
"""
import functools
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import program_output  # noqa: E402

TIMEOUT = 20
REPORT_START = "Exception EInOutError in module morvu_3.wasm at "


class Page:
    def __init__(self, site):
        handler = functools.partial(QuietHandler, directory=site)
        self.site = site
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        # The browser writes only into a folder of the build tree beside the
        # site: its profile, and a home and XDG directories of its own, where
        # it keeps what it writes outside the profile (the crash reports'
        # settings, dconf's cache).
        self.browser_dir = tempfile.mkdtemp(prefix="page-test-",
                                            dir=os.path.dirname(os.path.abspath(site)))
        own = functools.partial(os.path.join, self.browser_dir)
        browser_env = dict(os.environ, HOME=own("home"), XDG_CONFIG_HOME=own("config"),
                           XDG_CACHE_HOME=own("cache"), XDG_DATA_HOME=own("data"),
                           XDG_STATE_HOME=own("state"), XDG_RUNTIME_DIR=self.browser_dir)
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + own("profile"),
                     "--window-size=1200,1000"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        self.driver = webdriver.Chrome(
            service=Service(shutil.which("chromedriver"), env=browser_env), options=options)
        self.driver.get(self.url)

    def close(self):
        self.driver.quit()
        self.server.shutdown()
        shutil.rmtree(self.browser_dir, ignore_errors=True)

    def element(self, id_):
        return self.driver.find_element(By.ID, id_)

    def text(self, id_):
        return self.driver.execute_script(
            "return document.getElementById(arguments[0]).textContent", id_)

    def until(self, what, why):
        try:
            return WebDriverWait(self.driver, TIMEOUT).until(lambda _: what())
        except Exception:
            raise AssertionError("timed out waiting until " + why)

    def waiting(self):
        return self.element("line").is_enabled()

    def ended(self):
        return self.text("status") not in ("running", "none yet")

    def start(self, name, file_text=None):
        Select(self.element("program")).select_by_value(name)
        if file_text is not None:
            area = self.element("file-text")
            area.clear()
            area.send_keys(file_text)
        self.element("run").click()

    def lists(self):
        """Each figure drawn: (caption, [(value, mark)]), with Head and nil."""
        return self.driver.execute_script("""
            return Array.from(document.querySelectorAll('#drawing figure')).map(function (f) {
              var items = Array.from(f.querySelectorAll('.nodes > li'));
              return [f.querySelector('figcaption').textContent, items.map(function (li) {
                var mark = li.classList.contains('removed') ? 'removed'
                         : li.classList.contains('inserted') ? 'inserted' : '';
                var value = li.querySelector('.value');
                return [(value || li).textContent, li.className.split(' ')[0], mark];
              })];
            });""")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def nodes_of(figure):
    """The elements of a drawn list, checked to run from Head to nil."""
    caption, items = figure
    kinds = [kind for _, kind, _ in items]
    assert kinds[0] == "head" and kinds[-1] == "nil" and set(kinds[1:-1]) <= {"node"}, \
        "%s: not Head, boxes, nil: %s" % (caption, kinds)
    return [(value, mark) for value, _, mark in items[1:-1]]


def check_drawing(program, out, figures):
    """The boxes and marks of the two lists against what the program printed."""
    captions = [caption.split(":")[0] for caption, _ in figures]
    assert captions == ["Before", "After"], "figures %s" % captions
    before, after = nodes_of(figures[0]), nodes_of(figures[1])
    assert not any(mark for _, mark in after if mark != "inserted"), "after: %s" % after
    values = out.split()
    if program.output == "lines-within-20":
        lines = [line.split() for line in out.split("\r\n")[:2]]
        assert [v for v, _ in before] == lines[0] and [v for v, _ in after] == lines[1]
        removed = [v for v, mark in before if mark == "removed"]
        wanted = [v for v in lines[0] if abs(int(v)) > 20]
        assert removed == wanted, "marked %s, not %s" % (removed, wanted)
    elif program.output == "lines-without-last-negative":
        lines = [line.split() for line in out.split("\r\n")[:2]]
        assert [v for v, _ in before] == lines[0] and [v for v, _ in after] == lines[1]
        marked = [i for i, (_, mark) in enumerate(before) if mark == "removed"]
        negatives = [i for i, v in enumerate(lines[0]) if int(v) < 0]
        assert marked == negatives[-1:], "marked %s, negatives at %s" % (marked, negatives)
    elif program.output == "open-line-abs-after-negatives":
        assert [v for v, _ in after] == values
        inserted = [i for i, (_, mark) in enumerate(after) if mark == "inserted"]
        expected, i = [], 0
        while i < len(values):
            if int(values[i]) < 0:
                expected.append(i + 1)
                i += 1
            i += 1
        assert inserted == expected, "inserted at %s, not %s" % (inserted, expected)
        assert [v for v, _ in before] == [v for i, v in enumerate(values) if i not in expected]
        assert not any(mark for _, mark in before), "before: %s" % before
    else:
        assert before == [] and after == [], "not empty: %s %s" % (before, after)
        assert all(caption.endswith("the empty list") for caption, _ in figures)


def run_to_the_wait(page, program, **start):
    page.start(program.name, **start)
    if program.waits:
        page.until(page.waiting, program.name + " waits")
        # Everything is printed before the wait, and the run goes on.
        out = page.text("output")
        why = program_output.problem(program, out.encode())
        assert why is None, "%s before the wait: %s: %r" % (program.name, why, out)
        assert page.text("status") == "running", "ended before its wait"
        assert page.driver.switch_to.active_element == page.element("line"), \
            "the input line has no focus"
    return page


def finish(page, program):
    page.until(page.ended, program.name + " ends")
    out = page.text("output")
    assert page.text("status") == "0", "status %s, report %r" % (page.text("status"),
                                                                 page.text("report"))
    assert page.text("report") == ""
    why = program_output.problem(program, out.encode())
    assert why is None, "%s: %s: %r" % (program.name, why, out)
    check_drawing(program, out, page.lists())


def every_program_ends_with_a_typed_line(page, programs):
    for program in programs.values():
        run_to_the_wait(page, program)
        if program.waits:
            page.element("line").send_keys("a line", Keys.ENTER)
        finish(page, program)


def every_wait_ends_at_the_end_of_input(page, programs):
    for program in programs.values():
        if not program.waits:
            continue
        run_to_the_wait(page, program)
        page.element("end-input").click()
        finish(page, program)


def a_bad_token_is_reported_without_a_wait(page, programs):
    page.start("morvu_3", file_text="12 -7 x 3")
    page.until(page.ended, "morvu_3 ends")
    assert page.text("status") == "1", "status " + page.text("status")
    report = page.text("report")
    assert report.startswith(REPORT_START) and report.endswith(".\r\nInvalid numeric input.\r\n\r\n"), \
        repr(report)
    assert page.text("output") == ""
    assert not page.waiting(), "waits after the report"
    # The page's module is the cut one: its address resolves in the full one.
    address = report[len(REPORT_START):len(REPORT_START) + 8]
    full = os.path.join(page.site, "..", "bin", "morvu_3.wasm")
    where = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "resolve.py"),
                            "-f", "-i", "-C", "-e", full, "0x" + address],
                           check=True, capture_output=True, text=True).stdout
    assert "morvu::i32::LoadFromFile" in where and "/morvu_3/load_from_file.cpp:" in where, where


def an_uploaded_file_is_the_input(page, programs):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("5 -3 0\n-1")
    try:
        Select(page.element("program")).select_by_value("morvu_3")
        page.element("file-upload").send_keys(f.name)
        page.until(lambda: page.element("file-text").get_attribute("value") == "5 -3 0\n-1",
                   "the upload shows in the text area")
        page.element("run").click()
        page.until(page.waiting, "morvu_3 waits")
        assert page.text("output") == "5 -3 3 0 -1 1 ", repr(page.text("output"))
        page.element("end-input").click()
        finish(page, programs["morvu_3"])
    finally:
        os.unlink(f.name)


def the_keyboard_alone_runs_a_program(page, programs):
    keys = page.driver.switch_to.active_element
    keys.send_keys(Keys.TAB)
    assert page.driver.switch_to.active_element == page.element("program")
    names = list(programs)
    for _ in range(names.index("morvu_7")):
        page.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    assert page.element("program").get_attribute("value") == "morvu_7"
    page.driver.switch_to.active_element.send_keys(Keys.TAB)
    assert page.driver.switch_to.active_element == page.element("run")
    page.driver.switch_to.active_element.send_keys(Keys.ENTER)
    page.until(page.waiting, "morvu_7 waits")
    page.driver.switch_to.active_element.send_keys("typed", Keys.ENTER)
    finish(page, programs["morvu_7"])


def the_page_fits_a_phone(page, programs):
    page.driver.set_window_size(360, 740)
    try:
        # morvu_3 shows every control; morvu_9 draws the longest lists.
        for name in ("morvu_3", "morvu_9"):
            run_to_the_wait(page, programs[name])
            page.element("end-input").click()
            finish(page, programs[name])
            wide = page.driver.execute_script(
                "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
            assert wide <= 0, "%s: %d pixels wider than the screen" % (name, wide)
    finally:
        page.driver.set_window_size(1200, 1000)


def everything_came_from_the_site(page, programs):
    urls = page.driver.execute_script(
        "return performance.getEntriesByType('resource').map(function (e) { return e.name; })")
    foreign = [u for u in urls if not u.startswith(page.url)]
    assert not foreign, "loaded from elsewhere: %s" % foreign


def png_colours(png):
    """How many colours the pixels of an 8-bit RGB or RGBA PNG hold."""
    at, data, header = 8, b"", None
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        at += 12 + length
    width, height, depth, colour_type = header[:4]
    assert depth == 8 and colour_type in (2, 6), "PNG of colour type %d" % colour_type
    pixel = 4 if colour_type == 6 else 3
    raw = zlib.decompress(data)
    stride = width * pixel
    previous = bytearray(stride)
    colours = set()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = row[x - pixel] if x >= pixel else 0
            b = previous[x]
            c = previous[x - pixel] if x >= pixel else 0
            if kind == 1:
                row[x] = (row[x] + a) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + b) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        colours.update(bytes(row[i:i + pixel]) for i in range(0, stride, pixel * 7))
        previous = row
    return len(colours)


def a_screenshot_is_not_blank(page, programs):
    run_to_the_wait(page, programs["morvu_10"])
    colours = png_colours(page.driver.get_screenshot_as_png())
    page.element("end-input").click()
    finish(page, programs["morvu_10"])
    assert colours >= 8, "the screenshot has %d colours" % colours


def a_first_run_reaches_its_wait(page, programs):
    """The time the page's first run takes, loading its module, as a figure."""
    first = time.monotonic()
    run_to_the_wait(page, programs["morvu_9"])
    print("     first run: %.0f ms from the click to the wait" % ((time.monotonic() - first) * 1000))
    page.element("end-input").click()
    finish(page, programs["morvu_9"])


CHECKS = [
    a_first_run_reaches_its_wait,
    every_program_ends_with_a_typed_line,
    every_wait_ends_at_the_end_of_input,
    a_bad_token_is_reported_without_a_wait,
    an_uploaded_file_is_the_input,
    the_keyboard_alone_runs_a_program,
    the_page_fits_a_phone,
    a_screenshot_is_not_blank,
    everything_came_from_the_site,
]


def main(argv):
    site, table = argv[1], argv[2]
    programs = program_output.read_table(table)
    started = time.monotonic()
    page = Page(site)
    failures = 0
    try:
        for check in CHECKS:
            # Each from a fresh page, whatever the one before left running.
            page.driver.get(page.url)
            try:
                check(page, programs)
                print("ok   " + check.__name__)
            except AssertionError as e:
                failures += 1
                print("FAIL %s: %s" % (check.__name__, e))
    finally:
        page.close()
    print("page test: %.1f s" % (time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
