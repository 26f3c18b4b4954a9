#!/usr/bin/python3
"""The page in headless Chromium, served from the built site on 127.0.0.1
only: every program runs; its output shows before the closing wait, and its
list is drawn there; a typed line and the end-of-input control each end the
wait with status 0; a bad token shows the report with status 1, a note on
it and no wait; the list is drawn with the right boxes and the right ones
marked, from Head to nil with the arrows pointing that way; the report's
address resolves in the module's debug information, in the plain load or
the fast tier by the file's size; standard output comes in pieces as a
pipe's; the marks differ in
pattern and contrast; a million numbers reach the wait in a bounded pane; a
large file shows as its size and head; Stop ends a run; the address keeps
the program and its input, and says when it cannot; a list of one's own and
its steps, from the entry line, with the relinked box and up to the cap;
the seed and the input errors; a byte-order mark is told; the unpacked ZIP
runs from file://; the page works from the keyboard alone and at a phone's
width; a screenshot is not blank. docs/web.md lists every check.

usage: page_test.py SITE_DIR PROGRAM_TABLE [CHECK...]   (default every check)
"""
import contextlib
import functools
import http.server
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import program_output  # noqa: E402

TIMEOUT = 20
REPORT_START = "Exception EInOutError in module %s at "
# The engines a check of morvu_3's fast tier runs on, with the module each
# must run: as it is, and as one without WebAssembly SIMD, where the page
# takes the plain module (web/module_choice.js asks WebAssembly.validate).
ENGINES = (("with SIMD", "morvu_3.simd.wasm", None),
           ("without SIMD", "morvu_3.wasm", "WebAssembly.validate = function () { return false; };"))


@contextlib.contextmanager
def engine(page, script):
    """A fresh page whose engine runs `script` before the page's own."""
    added = script and page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                   {"source": script})
    page.driver.get(page.url)
    try:
        yield
    finally:
        if added:
            page.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": added["identifier"]})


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
    missing = []

    def log_request(self, code="-", size="-"):
        if str(code) == "404":
            QuietHandler.missing.append(self.path)

    def log_message(self, *args):
        pass


def nodes_of(figure):
    """The elements of a drawn list, checked to run from Head to nil."""
    caption, items = figure
    kinds = [kind for _, kind, _ in items]
    assert kinds[0] == "head" and kinds[-1] == "nil" and set(kinds[1:-1]) <= {"node"}, \
        "%s: not Head, boxes, nil: %s" % (caption, kinds)
    assert items[0][0] == "Head" and items[-1][0] == "nil", \
        "%s: the ends read %r and %r" % (caption, items[0][0], items[-1][0])
    return [(value, mark) for value, _, mark in items[1:-1]]


def check_drawing(program, out, figures):
    """The boxes and marks of the two lists against what the program printed."""
    captions = [caption.split(":")[0] for caption, _ in figures]
    assert captions == ["Before", "After"], "figures %s" % captions
    drawn = (nodes_of(figures[0]), nodes_of(figures[1]))
    wanted = program_output.drawn_lists(program, out.encode())
    assert drawn == wanted, "%s drew %s, not %s" % (program.name, drawn, wanted)
    if not wanted[0] and not wanted[1]:
        assert all(caption.endswith("the empty list") for caption, _ in figures), figures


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
        # The operation is done: its list is drawn while the program waits.
        check_drawing(program, out, page.lists())
        assert not page.element("program").is_enabled(), "the program can be switched in a run"
    return page


def finish(page, program):
    page.until(page.ended, program.name + " ends")
    out = page.text("output")
    assert page.text("status") == "0", "status %s, report %r" % (page.text("status"),
                                                                 page.text("report"))
    assert page.text("report") == ""
    assert not page.element("report").is_displayed(), "an empty standard error shows"
    why = program_output.problem(program, out.encode())
    assert why is None, "%s: %s: %r" % (program.name, why, out)
    check_drawing(program, out, page.lists())
    assert page.driver.switch_to.active_element == page.element("run"), "Run has no focus"
    assert page.element("program").is_enabled()


def every_program_ends_with_a_typed_line(page, programs):
    for program in programs.values():
        run_to_the_wait(page, program)
        if program.waits:
            page.element("line").send_keys("a line", Keys.ENTER)
            page.until(lambda: page.text("typed") == "a line", "the typed line is echoed")
        finish(page, program)


def every_wait_ends_at_the_end_of_input(page, programs):
    for program in programs.values():
        if not program.waits:
            continue
        run_to_the_wait(page, program)
        page.element("end-input").click()
        finish(page, program)


# A bad token by the input's size: a small file is read by the plain steps,
# one over 16 KiB by the fast tier (the page's host tells the file's size, as
# Node.js does), and the report's address resolves to the statement of each.
BAD_TOKENS = (
    ("a small file", "12 -7 x 3", "morvu::i32::LoadFromFile", "/morvu_3/load_from_file.cpp:"),
    ("a file over 16 KiB", " ".join(str(i % 1000 - 500) for i in range(5000)) + " x 3",
     "morvu::i32::fast::", "/morvu_3/fast/"),
)


def a_bad_token_is_reported_without_a_wait(page, programs):
    """On either engine, the report names the module that ran, in which its
    address resolves."""
    for name, module, script in ENGINES:
        for size, text, function, source in BAD_TOKENS:
            with engine(page, script):
                set_file_text(page, text)
                page.start("morvu_3")
                page.until(page.ended, "morvu_3 ends")
                where = "%s, %s" % (name, size)
                assert page.text("status") == "1", "%s: status %s" % (where, page.text("status"))
                report = page.text("report")
                start = REPORT_START % module
                assert report.startswith(start) and \
                    report.endswith(".\r\nInvalid numeric input.\r\n\r\n"), "%s: %r" % (where, report)
                assert page.text("output") == ""
                assert page.element("report").is_displayed(), "the report does not show"
                assert not page.waiting(), "waits after the report"
                assert "106" in page.text("report-note"), \
                    "no note on the code: %r" % page.text("report-note")
                assert page.lists() == [] and "failure report" in page.text("drawing"), \
                    page.text("drawing")
                # The page's module is the cut one: its address resolves in the full one.
                address = report[len(start):len(start) + 8]
                full = os.path.join(page.site, "..", "bin", module)
                resolved = subprocess.run(
                    [sys.executable, os.path.join(os.path.dirname(__file__), "..", "report_address.py"),
                     full, address], check=True, capture_output=True, text=True).stdout
                assert function in resolved and source in resolved, "%s: %s" % (where, resolved)


# Each message of the worker's as it reaches the page: [fd, bytes] for a
# write, ["wait"] for the closing wait.
WRITES_SEEN = """
    window.writesSeen = [];
    var PageWorker = Worker;
    window.Worker = function (url) {
      var worker = new PageWorker(url);
      worker.addEventListener('message', function (event) {
        var m = event.data;
        if (m.type === 'out') writesSeen.push([m.fd, m.bytes.length]);
        else if (m.type === 'wait') writesSeen.push(['wait']);
      });
      return worker;
    };"""


def standard_output_is_held_as_a_pipes(page, programs):
    """The page's standard output is a pipe: the module writes it when its
    64 KiB buffer fills and the rest before the wait, not a write per
    element, as the page's text says."""
    assert "in pieces of 64 KiB" in page.text("console-note"), page.text("console-note")
    values = [(i * 7919 % 2001) - 1000 for i in range(20000)]
    expected = sum(len(str(v)) + 1 + (len(str(-v)) + 1 if v < 0 else 0) for v in values)
    with engine(page, WRITES_SEEN):
        set_file_text(page, " ".join(map(str, values)))
        page.start("morvu_3")
        page.until(page.waiting, "morvu_3 waits")
        writes = page.driver.execute_script("return writesSeen")
        assert writes == [[1, 65536], [1, expected - 65536], ["wait"]], \
            "%d writes: %s" % (len(writes), writes[:5])
        page.element("end-input").click()
        page.until(page.ended, "morvu_3 ends")
        assert page.text("status") == "0", page.text("status")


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


def an_empty_file_draws_the_empty_list(page, programs):
    run_to_the_wait(page, programs["morvu_3"], file_text="")
    figures = page.lists()
    assert [nodes_of(f) for f in figures] == [[], []], figures
    page.element("end-input").click()
    finish(page, programs["morvu_3"])


def the_arrows_point_from_head_to_nil(page, programs):
    run_to_the_wait(page, programs["morvu_9"])
    rows = page.driver.execute_script("""
        return Array.from(document.querySelectorAll('#drawing .nodes')).map(function (ol) {
          return Array.from(ol.children).map(function (li) {
            var r = li.getBoundingClientRect();
            return [getComputedStyle(li, '::after').content, r.left, r.top];
          });
        });""")
    for items in rows:
        arrows = set(content for content, _, _ in items[:-1])
        assert arrows == {'"\u2192"'}, "the links drawn as %s" % arrows
        assert items[-1][0] in ("none", "normal", '""'), "a link after nil: %s" % items[-1][0]
        # Each item after the one before it, on its line or on a line below.
        for (_, x0, y0), (_, x1, y1) in zip(items, items[1:]):
            assert y1 > y0 + 1 or (abs(y1 - y0) <= 1 and x1 > x0), \
                "an item drawn before the one it follows: %s" % items
    page.element("end-input").click()
    finish(page, programs["morvu_9"])


def the_marks_are_legible_and_explained(page, programs):
    """A removed box's digits and minus sign are not struck through, and the
    legend names every mark the drawing uses."""
    page.element("own-list").send_keys("-35 4 -2")
    page.element("source-own").click()
    page.element("run").click()
    page.until(page.ended, "morvu_9 ends")
    struck = page.driver.execute_script("""
        return Array.from(document.querySelectorAll('#drawing .removed')).map(function (li) {
          return [li.querySelector('.value').textContent,
                  getComputedStyle(li.querySelector('.value')).textDecorationLine,
                  getComputedStyle(li.querySelector('.box')).textDecorationLine];
        });""")
    assert [v for v, _, _ in struck] == ["-35"], struck
    assert all(a == "none" and b == "none" for _, a, b in struck), "struck through: %s" % struck
    legend = page.driver.execute_script("""
        return Array.from(document.querySelectorAll('.legend li')).map(function (li) {
          return li.className; });""")
    assert {"removed", "inserted", "relinked"} <= set(legend), "the legend: %s" % legend
    assert page.element("drawing").is_displayed() and all(
        e.is_displayed() for e in page.driver.find_elements(By.CSS_SELECTOR, ".legend li"))


# Deuteranopia as Machado, Oliveira and Fernandes (2009) simulate it, at
# full severity, on linear RGB.
DEUTERANOPIA = ((0.367322, 0.860646, -0.227968), (0.280085, 0.672501, 0.047413),
                (-0.011820, 0.042940, 0.968881))


def luminance(rgb, simulated):
    linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
              for c in (v / 255 for v in rgb)]
    if simulated:
        linear = [min(1.0, max(0.0, sum(m * c for m, c in zip(row, linear))))
                  for row in DEUTERANOPIA]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def contrast(a, b, simulated):
    la, lb = luminance(a, simulated), luminance(b, simulated)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def the_marks_differ_in_pattern_and_contrast(page, programs):
    """Each mark's box has a border pattern of its own, its border stands at
    3:1 against the page and its fill, and its texts (the value, the removed
    box's cross, the relinked link's arrow) at 4.5:1, seen as they are and as
    someone without green cones sees them."""
    marks = page.driver.execute_script("""
        function rgb(colour) { return colour.match(/[0-9.]+/g).slice(0, 3).map(Number); }
        function fill(e) {
          for (; e; e = e.parentElement) {
            var c = getComputedStyle(e).backgroundColor;
            if (!/^rgba\(.*, 0\)$/.test(c) && c !== 'transparent') return rgb(c);
          }
          return [255, 255, 255];
        }
        // A drawn link after each kind of box, with the page's own style.
        var ol = document.createElement('ol');
        ol.className = 'nodes';
        document.getElementById('drawing').appendChild(ol);
        return ['', 'removed', 'inserted', 'relinked'].map(function (mark) {
          var box = document.querySelector('.legend li' + (mark ? '.' + mark : ':first-child') + ' .box');
          var li = document.createElement('li');
          li.className = 'node ' + mark;
          ol.appendChild(li);
          ol.appendChild(document.createElement('li'));
          var style = getComputedStyle(box), after = getComputedStyle(box, '::after');
          return {mark: mark || 'plain', pattern: style.borderTopStyle, border: rgb(style.borderTopColor),
                  fill: fill(box), page: fill(box.parentElement.parentElement), text: rgb(style.color),
                  cross: after.content === 'none' ? null : rgb(after.color),
                  arrow: rgb(getComputedStyle(li, '::after').color)};
        });""")
    patterns = [m["pattern"] for m in marks]
    assert len(set(patterns)) == len(patterns), "border patterns: %s" % patterns
    for simulated in (False, True):
        seen = " with deuteranopia" if simulated else ""
        for m in marks:
            pairs = [("border", "page", 3), ("border", "fill", 3), ("text", "fill", 4.5),
                     ("arrow", "page", 4.5)] + ([("cross", "fill", 4.5)] if m["cross"] else [])
            for a, b, least in pairs:
                found = contrast(m[a], m[b], simulated)
                assert found >= least, "%s box%s: %s %s against %s %s: %.2f:1" % (
                    m["mark"], seen, a, m[a], b, m[b], found)


def a_million_numbers_reach_the_wait(page, programs):
    """The pane holds its two ends, the drawing its first boxes, and the
    download the whole output; the console shows text before the wait. On
    either engine: the fast tier's SIMD module and its plain one."""
    for _, _, script in ENGINES:
        with engine(page, script):
            a_million_numbers_on_this_engine(page)


def a_million_numbers_on_this_engine(page):
    count = 1000000
    values = [(i * 7919 % 2001) - 1000 for i in range(count)]
    expected = sum(len(str(v)) + 1 + (len(str(-v)) + 1 if v < 0 else 0) for v in values)
    inserted = sum(1 for v in values if v < 0)
    Select(page.element("program")).select_by_value("morvu_3")
    page.driver.execute_script("""
        var values = new Array(arguments[0]);
        for (var i = 0; i < values.length; ++i) values[i] = (i * 7919 % 2001) - 1000;
        var area = document.getElementById('file-text');
        area.value = values.join(' ');
        area.dispatchEvent(new Event('input'));
        window.shownEarly = false;
        new MutationObserver(function () {
          var line = document.getElementById('line');
          if (line.disabled && document.getElementById('output').textContent !== '') window.shownEarly = true;
        }).observe(document.getElementById('output'), {childList: true, characterData: true, subtree: true});
        """, count)
    page.element("run").click()
    WebDriverWait(page.driver, 300).until(lambda _: page.waiting() or page.ended())
    assert page.text("status") == "running", "status %s" % page.text("status")
    assert page.driver.execute_script("return window.shownEarly"), "nothing shown before the wait"
    assert int(page.element("download").get_attribute("data-bytes")) == expected
    shown = len(page.text("output"))
    assert shown < 70000, "the pane holds %d characters" % shown
    # What lies between the two ends is told with its size.
    gap = page.driver.execute_script(
        "return document.querySelector('#output .gap').textContent")
    between = expected - (shown - len(gap))
    assert gap == "\n… %d more characters, in the whole output …\n" % between, \
        "%d characters left out, told as %r" % (between, gap)
    # The pane is bounded, and scrolls.
    height, scrolled, window = page.driver.execute_script("""
        var pane = document.getElementById('output');
        pane.scrollTop = pane.scrollHeight;
        return [pane.getBoundingClientRect().height, pane.scrollTop, window.innerHeight];""")
    assert height <= window / 2 and scrolled > 0, \
        "the pane is %d px tall in a window of %d, scrolled %d" % (height, window, scrolled)
    figures = page.lists()
    assert len(figures) == 2, "figures %s" % [caption for caption, _ in figures]
    after = figures[1][1]
    assert [kind for _, kind, _ in after[1:-1]] == ["node"] * 200 and after[-1][1] == "more", \
        "drawn: %s" % [kind for _, kind, _ in after]
    assert after[-1][0] == "… and %d more" % (count + inserted - 200), after[-1][0]
    page.element("end-input").click()
    page.until(page.ended, "morvu_3 ends")
    assert page.text("status") == "0", page.text("status")


def stop_ends_a_run(page, programs):
    Select(page.element("program")).select_by_value("morvu_3")
    page.driver.execute_script("""
        var area = document.getElementById('file-text');
        area.value = new Array(3000000).fill('-5').join(' ');
        area.dispatchEvent(new Event('input'));""")
    page.element("run").click()
    page.element("stop").click()
    page.until(lambda: page.text("status") == "stopped", "the run stops")
    assert page.element("run").is_enabled() and not page.element("stop").is_enabled()
    assert page.driver.switch_to.active_element == page.element("run"), "Run has no focus"
    # The page goes on: the next run is a run of its own.
    run_to_the_wait(page, programs["morvu_7"])
    page.element("line").send_keys(Keys.ENTER)
    finish(page, programs["morvu_7"])


def set_file_text(page, text):
    """The text area's text, as a paste puts it there."""
    page.driver.execute_script("""
        var area = document.getElementById('file-text');
        area.value = arguments[0];
        area.dispatchEvent(new Event('input'));
        area.dispatchEvent(new Event('change'));""", text)


def a_large_file_is_shown_as_its_size_and_head(page, programs):
    """An upload larger than the text area holds as text shows as its size
    and its head, and is run whole; a paste as large becomes such a file;
    Reset brings the text area back."""
    count = 30000
    data = b"-1 " * count
    with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as f:
        f.write(data)
    try:
        for put in ("upload", "paste"):
            page.driver.get(page.url)
            Select(page.element("program")).select_by_value("morvu_3")
            if put == "upload":
                page.element("file-upload").send_keys(f.name)
            else:
                set_file_text(page, data.decode())
            page.until(lambda: page.element("file-large").is_displayed(), put + ": the size shows")
            assert not page.element("file-text").is_displayed(), put + ": the text area shows"
            assert page.element("file-text").get_attribute("value") == "", put + ": held as text"
            assert "A file of {:,} bytes".format(len(data)) in page.text("file-size"), \
                page.text("file-size")
            head = page.text("file-head")
            assert len(head) < 2000 and data.decode().startswith(head.rstrip("…").rstrip("\n")), \
                "%s: the head %r" % (put, head[:80])
            page.element("run").click()
            page.until(page.waiting, "morvu_3 waits")
            assert int(page.element("download").get_attribute("data-bytes")) == count * len(b"-1 1 ")
            page.element("end-input").click()
            page.until(page.ended, "morvu_3 ends")
        page.element("reset").click()
        assert page.element("file-text").is_displayed() and not page.element("file-large").is_displayed()
        assert page.element("file-text").get_attribute("value") != ""
    finally:
        os.unlink(f.name)


def an_input_the_address_cannot_hold_is_told(page, programs):
    """Up to the address's cap the input goes into the address; past it the
    page says the address runs the shipped example."""
    Select(page.element("program")).select_by_value("morvu_3")
    for size, kept in ((8192, True), (8193, False), (20, True)):
        text = ("1 " * size)[:size]
        set_file_text(page, text)
        url = page.driver.current_url
        assert ("input=" in url) == kept, "%d bytes: %s" % (size, url[:120])
        note = page.text("share-note")
        assert page.element("share-note").is_displayed() == (not kept), "%d bytes: %r" % (size, note)
        assert kept or ("%d bytes" % size in note and "shipped example" in note), note


# Seeds: what the clock's reading can be, and what it cannot.
SEEDS = [
    ("18446744073709551615", True),
    ("0", True),
    ("18446744073709551616", False),
    ("99999999999999999999", False),
    ("12a", False),
    ("-1", False),
]


def the_seed_takes_what_the_clock_reads(page, programs):
    Select(page.element("program")).select_by_value("morvu_9")
    for seed, taken in SEEDS:
        page.element("seed").clear()
        page.element("seed").send_keys(seed)
        note = page.text("seed-note")
        assert (note == "") == taken, "seed %s: %r" % (seed, note)
        page.element("run").click()
        if taken:
            page.until(page.waiting, "morvu_9 waits, seed " + seed)
            page.element("end-input").click()
            finish(page, programs["morvu_9"])
            assert "seed=" + seed in page.driver.current_url, page.driver.current_url
        else:
            assert seed in note and "18446744073709551615" in note, note
            assert page.text("status") == "not run" and not page.waiting(), page.text("status")
            assert page.driver.switch_to.active_element == page.element("seed"), "the seed has no focus"


# A run and then an input it cannot take: the page keeps nothing of the run.
INPUT_ERRORS = [
    ("morvu_5", "1 3 5", "1 a", None),
    ("morvu_9", "1 2 3", "1 2 3", "seed"),
]


def an_input_error_clears_the_run_before(page, programs):
    for name, good, bad, seed in INPUT_ERRORS:
        on_own_list(page, name, good, "run")
        page.until(page.ended, name + " ends")
        assert page.lists(), "%s drew nothing on %r" % (name, good)
        if seed:
            page.element("seed").send_keys("x")
        else:
            page.element("own-list").clear()
            page.element("own-list").send_keys(bad)
        page.element("run").click()
        assert page.text("own-note") or page.text("seed-note"), "%s: no message" % name
        assert page.text("result") == "" and page.lists() == [] and page.text("drawing") == "", \
            "%s: %r and %r stay" % (name, page.text("result"), page.text("drawing"))
        assert page.text("status") == "not run", page.text("status")


def the_address_keeps_program_and_input(page, programs):
    Select(page.element("program")).select_by_value("morvu_3")
    area = page.element("file-text")
    area.clear()
    area.send_keys("4 -9 1")
    page.element("run").click()
    page.until(page.waiting, "morvu_3 waits")
    page.element("end-input").click()
    page.until(page.ended, "morvu_3 ends")
    address = page.driver.current_url
    page.driver.refresh()
    assert page.element("program").get_attribute("value") == "morvu_3"
    assert page.element("file-text").get_attribute("value") == "4 -9 1"
    # The address alone, in a page of its own, runs the same.
    page.driver.get("about:blank")
    page.driver.get(address)
    page.element("run").click()
    page.until(page.waiting, "morvu_3 waits")
    assert page.text("output") == "4 -9 9 1 ", repr(page.text("output"))
    page.element("end-input").click()
    finish(page, programs["morvu_3"])
    page.element("reset").click()
    with open(os.path.join(page.site, "morvu_3_inp.txt"), encoding="latin-1") as f:
        example = f.read()
    assert page.element("file-text").get_attribute("value") == example.replace("\r\n", "\n")
    assert "input=" not in page.driver.current_url, page.driver.current_url


# A learner's list for each program: the values typed, the list after the
# operation with the node it made or released marked, and its answer.
OWN_LISTS = [
    ("morvu_9", "5 -30 20 21 -21 0",
     [("5", ""), ("-30", "removed"), ("20", ""), ("21", "removed"), ("-21", "removed"), ("0", "")],
     ["5", "20", "0"], ""),
    ("morvu_10", "3 -1 4 -5 9", [("3", ""), ("-1", ""), ("4", ""), ("-5", "removed"), ("9", "")],
     ["3", "-1", "4", "9"], ""),
    ("morvu_10", "", [], [], ""),
    ("morvu_3", "-2 3 -4", [("-2", ""), ("3", ""), ("-4", "")],
     [("-2", ""), ("2", "inserted"), ("3", ""), ("-4", ""), ("4", "inserted")], ""),
    ("morvu_7", "3 9 -1", [("3", ""), ("9", ""), ("-1", "")],
     [("3", ""), ("9", ""), ("-1", ""), ("10", "inserted")], ""),
    ("morvu_5", "1 4 7", [("1", ""), ("4", ""), ("7", "")], ["1", "4", "7"], "TRUE"),
    ("morvu_5", "1 4 8", [("1", ""), ("4", ""), ("8", "")], ["1", "4", "8"], "FALSE"),
]


# Values a program's list cannot hold, and what the page tells.
OUT_OF_RANGE = [
    ("morvu_3", "5 99999999999999999999", "-2147483648..2147483647, not 99999999999999999999."),
    ("morvu_7", "-2147483649", "-2147483648..2147483647, not -2147483649."),
    ("morvu_9", "1 +0128", "-128..127, not +0128."),
    ("morvu_9", "1 200", "-128..127, not 200."),
]


def a_list_of_ones_own_for_every_program(page, programs):
    for name, values, before, after, answer in OWN_LISTS:
        Select(page.element("program")).select_by_value(name)
        page.element("own-list").clear()
        page.element("own-list").send_keys(values)
        page.element("source-own").click()
        page.element("run").click()
        page.until(page.ended, name + " ends")
        assert page.text("status") == "the operation ran on your list", page.text("status")
        figures = page.lists()
        drawn = [nodes_of(f) for f in figures]
        after = [a if isinstance(a, tuple) else (a, "") for a in after]
        assert drawn == [before, after], "%s on %r: drawn %s" % (name, values, drawn)
        result = page.text("result")
        assert result == ("The operation answers %s." % answer if answer else ""), result
        assert page.text("output") == "" and page.text("report") == ""
    # A value wider than the program's list is told as typed, not narrowed.
    for name, values, told in OUT_OF_RANGE:
        Select(page.element("program")).select_by_value(name)
        page.element("own-list").clear()
        page.element("own-list").send_keys(values)
        page.element("run").click()
        page.until(page.ended, name + " ends")
        assert told in page.text("drawing"), "%s on %r: %r" % (name, values, page.text("drawing"))
    # The address keeps the list; the program's own run is the default again.
    assert "list=" + OUT_OF_RANGE[-1][1].replace(" ", "+") in page.driver.current_url, \
        page.driver.current_url
    page.driver.get(page.url)
    assert page.element("source-program").is_selected()


def steps_of(page):
    """Every step shown: (line or None, the source line's text, values)."""
    page.until(lambda: page.element("stepping").is_displayed() or page.ended(), "the steps")
    assert page.element("stepping").is_displayed(), "no steps: %s" % page.text("drawing")
    source = page.text("step-source").split("\n")
    page.element("step-first").click()
    steps = []
    for _ in range(int(page.text("step-count"))):
        line = page.text("step-line")
        values = page.driver.execute_script(
            "return Array.from(document.querySelectorAll('#step-drawing .snodes:not(.apart) .value'))"
            ".map(function (e) { return e.textContent; })")
        number = int(line.split()[1]) if line.startswith("line ") else None
        steps.append((number, source[number - 1].strip() if number else line, values))
        if page.element("step-forward").is_enabled():
            page.element("step-forward").click()
    return steps


def entry_line(source, path):
    """The line of the source that defines the operation its file is named
    after (remove_outside_range.cpp: RemoveOutsideRange)."""
    name = "".join(word.capitalize() for word in os.path.basename(path)[:-4].split("_"))
    lines = [i + 1 for i, line in enumerate(source)
             if re.match(r"[A-Za-z].*\b%s\(.*\{$" % name, line)]
    assert len(lines) == 1, "%s defines %s at lines %s" % (path, name, lines)
    return lines[0]


def first_statement(source, path):
    """The line of the operation's first statement: the first line of code
    after the one that defines it."""
    entry = entry_line(source, path)
    return next(i + 1 for i in range(entry, len(source))
                if source[i].strip() and not source[i].strip().startswith("//"))


def one_change(earlier, later):
    """('removed' or 'inserted', value) when later is earlier with one
    element taken out or put in, ('written', value) when one element's value
    changed (a new node's, linked before its value is written); None when
    they are equal."""
    if earlier == later:
        return None
    if len(earlier) == len(later):
        differ = [i for i in range(len(later)) if earlier[i] != later[i]]
        if len(differ) == 1:
            return "written", later[differ[0]]
    for kind, short, long_ in (("removed", later, earlier), ("inserted", earlier, later)):
        if len(long_) == len(short) + 1:
            for i in range(len(long_)):
                if long_[:i] + long_[i + 1:] == short:
                    return kind, long_[i]
    raise AssertionError("more than one element changed in a step: %s to %s" % (earlier, later))


def stepping_follows_every_operation(page, programs):
    """Each operation's steps on a learner's list: they start from the list
    typed and end at the operation's result, every line marked is code of
    the operation's own file, the list changes one element at a time, the
    elements the operation must take out or put in, in list order, each
    after a step that writes a link, and an answer comes from its return."""
    for name, values, before, after, answer in OWN_LISTS:
        on_own_list(page, name, values, "step")
        steps = steps_of(page)
        # The first step is the operation's first statement.
        source = page.text("step-source").split("\n")
        first = first_statement(source, page.text("step-file"))
        assert steps[0][0] == first, "%s on %r: the first step is line %s, not the first statement's, %d" % (
            name, values, steps[0][0], first)
        wanted = [a[0] if isinstance(a, tuple) else a for a in after]
        assert steps[0][2] == values.split() and steps[-1][2] == wanted, \
            "%s on %r: from %s to %s" % (name, values, steps[0][2], steps[-1][2])
        for number, text, _ in steps:
            assert number and text and not text.startswith("//"), "%s: marked %r" % (name, text)
        changes = []
        for change in (one_change(a[2], b[2]) for a, b in zip(steps, steps[1:])):
            # A value written into the node just linked in is the insertion's.
            if change and change[0] == "written" and changes and changes[-1][0] == "inserted":
                changes[-1] = ("inserted", change[1])
            elif change:
                changes.append(change)
        # Each change comes from the statement of the step before: one that
        # writes a link, or a node's value.
        for (number, text, earlier), (_, _, later) in zip(steps, steps[1:]):
            if earlier != later:
                assert "->Next =" in text or "->Value =" in text, \
                    "%s: the list changed after %r" % (name, text)
        if answer:
            returns = [text for _, text, _ in steps if text.startswith("return") or " return " in text]
            assert returns and ("return %s" % answer.lower()) in returns[-1], \
                "%s answers %s from %s" % (name, answer, returns)
        expected = [("removed", v) for v, mark in before if mark == "removed"] + \
            [("inserted", a[0]) for a in after if isinstance(a, tuple) and a[1] == "inserted"]
        assert changes == expected, "%s on %r: changes %s, not %s" % (name, values, changes, expected)
        assert len(steps) > 3 or not values, "%s: only %d steps" % (name, len(steps))
    # The program's own run is stepped on the list it built.
    page.driver.get(page.url)
    page.element("seed").send_keys("7")
    run_to_the_wait(page, programs["morvu_9"])
    first = page.text("output").split("\r\n")[0].split()
    page.element("end-input").click()
    finish(page, programs["morvu_9"])
    page.element("step").click()
    steps = steps_of(page)
    assert steps[0][2] == first and steps[-1][2] == [v for v in first if abs(int(v)) <= 20]


def step_marks(page):
    """Every step shown: its boxes as (value, mark)."""
    page.until(lambda: page.element("stepping").is_displayed() or page.ended(), "the steps")
    page.element("step-first").click()
    steps = []
    for _ in range(int(page.text("step-count"))):
        steps.append(page.driver.execute_script("""
            return Array.from(document.querySelectorAll('#step-drawing .snodes:not(.apart) .snode:not(.header)'))
              .map(function (li) {
                return [li.querySelector('.value').textContent, li.className.split(' ')[1] || ''];
              });"""))
        if page.element("step-forward").is_enabled():
            page.element("step-forward").click()
    return [[tuple(box) for box in step] for step in steps]


# A link written: the list typed, the value that leaves or joins the list by
# it, and the box whose Next it is.
RELINKS = [
    ("morvu_9", "5 -30 20", "-30", "5"),
    ("morvu_10", "3 -1 4", "-1", "3"),
    ("morvu_3", "-2 3", "2", "-2"),
    ("morvu_7", "3 9", "10", "9"),
]


def a_relinked_box_is_shown_at_its_step(page, programs):
    """At the step whose link takes a node out or puts one in, the box whose
    Next changed is marked relinked, and no other."""
    for name, values, moved, relinked in RELINKS:
        on_own_list(page, name, values, "step")
        steps = step_marks(page)
        # The link's step is the one at which the list's length changes; a
        # new node's value may be written only after it is linked in.
        at = next(i for i in range(1, len(steps)) if len(steps[i]) != len(steps[i - 1]))
        present = [any(v == moved for v, _ in step) for step in steps]
        assert present[at - 1] != present[-1], "%s on %r: %s neither left nor joined: %s" % (
            name, values, moved, steps)
        marked = [v for v, mark in steps[at] if mark == "relinked"]
        assert marked == [relinked], "%s on %r, step %d: relinked %s, not %s: %s" % (
            name, values, at + 1, marked, [relinked], steps[at])
        assert all(mark != "relinked" for step in steps[:at] for _, mark in step), \
            "%s: relinked before any link was written: %s" % (name, steps[:at])


def stepping_takes_lists_up_to_its_cap(page, programs):
    """Lists of up to 50 elements are stepped through; one more is refused."""
    for count, stepped in ((50, True), (51, False)):
        on_own_list(page, "morvu_7", " ".join(str(i) for i in range(count)), "step")
        if stepped:
            page.until(lambda: page.element("stepping").is_displayed(), "%d elements stepped" % count)
            assert page.text("own-note") == "", page.text("own-note")
        else:
            assert "up to 50 elements" in page.text("own-note"), \
                "%d elements not refused: %r" % (count, page.text("own-note"))
            assert not page.element("stepping").is_displayed(), "%d elements stepped" % count


def the_seed_repeats_a_run(page, programs):
    """The seed stands for the clock's reading, which FillRandom alone takes:
    a seed gives the same list again, to either program, and the address
    keeps it."""
    def first_line(name, seed):
        page.element("seed").clear()
        page.element("seed").send_keys(seed)
        run_to_the_wait(page, programs[name])
        out = page.text("output")
        page.element("end-input").click()
        finish(page, programs[name])
        return out.split("\r\n")[0]
    Select(page.element("program")).select_by_value("morvu_9")
    first = first_line("morvu_9", "12345")
    assert first_line("morvu_9", "12345") == first, "a seed gave two lists"
    assert first_line("morvu_10", "12345") == first, "morvu_10 drew other values from the seed"
    assert first_line("morvu_10", "12346") != first, "another seed gave the same list"
    assert "seed=12346" in page.driver.current_url, page.driver.current_url
    page.driver.refresh()
    assert page.element("seed").get_attribute("value") == "12346"


def a_byte_order_mark_is_told(page, programs):
    with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as f:
        f.write(b"\xef\xbb\xbf1 -2 3")
    try:
        Select(page.element("program")).select_by_value("morvu_3")
        assert not page.element("bom-note").is_displayed()
        page.element("file-upload").send_keys(f.name)
        page.until(lambda: page.element("bom-note").is_displayed(), "the mark is told")
        # Typing keeps the mark, and so the same bytes.
        page.element("file-text").send_keys(" ")
        assert page.element("bom-note").is_displayed(), "an edit hid the mark"
        page.element("run").click()
        page.until(page.ended, "morvu_3 ends")
        assert page.text("status") == "1" and "Invalid numeric input" in page.text("report")
        page.element("reset").click()
        assert not page.element("bom-note").is_displayed()
    finally:
        os.unlink(f.name)


@contextlib.contextmanager
def unpacked_zip(page, suffix):
    """The build's one ZIP whose name ends in `suffix`, unpacked into a fresh
    folder: yields the archive's own folder in it."""
    build = os.path.join(page.site, "..")
    archive = [name for name in os.listdir(build) if name.endswith(suffix)]
    assert len(archive) == 1, "the ZIP: %s" % archive
    unpacked = tempfile.mkdtemp(prefix="morvu-zip-")
    try:
        with zipfile.ZipFile(os.path.join(build, archive[0])) as z:
            z.extractall(unpacked)
        yield os.path.join(unpacked, archive[0][:-len(".zip")])
    finally:
        shutil.rmtree(unpacked, ignore_errors=True)


def the_unpacked_zip_runs_from_a_file(page, programs):
    with unpacked_zip(page, "-web.zip") as folder:
        page.driver.get("file://" + os.path.join(folder, "index.html"))
        for name in ("morvu_3", "morvu_9"):
            run_to_the_wait(page, programs[name])
            if name == "morvu_3":
                # The shipped example, from the page's own script.
                assert page.text("output").startswith("12 -7 7 0 "), repr(page.text("output"))
            page.element("end-input").click()
            finish(page, programs[name])


def the_keyboard_alone_runs_a_program(page, programs):
    keys = page.driver.switch_to.active_element
    keys.send_keys(Keys.TAB)
    assert page.driver.switch_to.active_element == page.element("program")
    names = list(programs)
    for _ in range(names.index("morvu_7")):
        page.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    assert page.element("program").get_attribute("value") == "morvu_7"
    # Past the choice of list (a radio group is one stop, its field another).
    for _ in range(3):
        page.driver.switch_to.active_element.send_keys(Keys.TAB)
        if page.driver.switch_to.active_element == page.element("run"):
            break
    assert page.driver.switch_to.active_element == page.element("run"), "Tab never reaches Run"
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
            if name == "morvu_3":
                # With its steps shown, the source's long lines included.
                page.element("step").click()
                page.until(lambda: page.element("stepping").is_displayed(), "the steps")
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
    assert not QuietHandler.missing, "asked for what the site lacks: %s" % QuietHandler.missing
    icon = page.driver.execute_script(
        "var l = document.querySelector('link[rel=icon]'); return l ? l.href : ''")
    assert icon.startswith("data:image/"), "no icon of the page's own: %r" % icon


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



def on_own_list(page, name, values, button):
    """On a fresh page, the program's operation on a list of one's own, by
    the button "run" or "step"."""
    page.driver.get(page.url)
    Select(page.element("program")).select_by_value(name)
    page.element("own-list").send_keys(values)
    page.element("source-own").click()
    page.element(button).click()


def step_on_own_list(page, name, values):
    """Opens the step view of the operation on a list of one's own."""
    on_own_list(page, name, values, "step")
    page.until(lambda: page.element("stepping").is_displayed(), "the steps of %s" % name)


def go_to_step(page, number):
    """Moves the slider to step NUMBER, as a learner drags it."""
    page.driver.execute_script("""
        var slider = document.getElementById('step-slider');
        slider.value = arguments[0];
        slider.dispatchEvent(new Event('input'));""", number)


def step_after(page, statement):
    """The number of the step after the first one marking STATEMENT."""
    source = page.text("step-source").split("\n")
    for number in range(1, int(page.text("step-count")) + 1):
        go_to_step(page, number)
        line = page.text("step-line")
        if line.startswith("line ") and source[int(line.split()[1]) - 1].strip() == statement:
            go_to_step(page, number + 1)
            return number + 1
    raise AssertionError("no step marks %r" % statement)


def drawn_step(page):
    """The step as drawn: the list's values, the boxes apart, and every
    arrow by where it ends on the page: [kind, its start (a pointer's name,
    or a box's value), the box its end touches (its value, 'header', or
    None), whether that box is apart from the list, its marks]."""
    return page.driver.execute_script("""
        var figure = document.querySelector('#step-drawing .step-figure');
        function valueOf(box) {
          var v = box.querySelector('.value');
          return v ? v.textContent : 'header';
        }
        var boxes = Array.from(figure.querySelectorAll('.snode'));
        function boxAt(x, y) {
          return boxes.filter(function (b) {
            var r = b.getBoundingClientRect();
            return x >= r.left - 2 && x <= r.right + 2 && y >= r.top - 2 && y <= r.bottom + 2;
          })[0] || null;
        }
        function boxAround(x, y) {
          return boxes.filter(function (b) {
            var r = b.getBoundingClientRect();
            return x >= r.left - 2 && x <= r.right + 2 && y >= r.top - 2 && y <= r.bottom + 2;
          })[0] || null;
        }
        var svg = figure.querySelector('svg.arrows').getBoundingClientRect();
        var arrows = Array.from(figure.querySelectorAll('line.arrow')).map(function (line) {
          var x1 = svg.left + Number(line.getAttribute('x1')), y1 = svg.top + Number(line.getAttribute('y1'));
          var x2 = svg.left + Number(line.getAttribute('x2')), y2 = svg.top + Number(line.getAttribute('y2'));
          var pointer = line.classList.contains('pointer');
          var start = pointer ? Array.from(figure.querySelectorAll('.pointer')).filter(function (p) {
            var r = p.getBoundingClientRect();
            return x1 >= r.left - 2 && x1 <= r.right + 2 && y1 >= r.top - 2 && y1 <= r.bottom + 2;
          }).map(function (p) { return p.textContent; })[0] : boxAround(x1, y1);
          var end = boxAt(x2, y2);
          return [pointer ? 'pointer' : 'link', pointer ? (start || null) : (start ? valueOf(start) : null),
                  end ? valueOf(end) : null, end ? end.parentNode.classList.contains('apart') : null,
                  end ? end.className : null];
        });
        var list = Array.from(figure.querySelectorAll('.snodes:not(.apart) .value')).map(function (v) { return v.textContent; });
        var apart = Array.from(figure.querySelectorAll('.snodes.apart .snode')).map(function (b) {
          return [valueOf(b), b.className];
        });
        return [list, apart, arrows];""")


def arrows_from(arrows, kind, start):
    return [a for a in arrows if a[0] == kind and a[1] == start]


def stepping_draws_the_codes_pointers(page, programs):
    """The arrows of morvu_3 on -7 2 read from the drawing: after the node is
    made, inserted ends at a box apart from the list; after current->Next =
    inserted the list reads -7 7 2, -7's link ending at the new box; the words
    say it in a live region. Removing morvu_9's first element marks the header's
    own link."""
    step_on_own_list(page, "morvu_3", "-7 2")
    step_after(page, "PNode inserted = NewNode<TNode>();")
    listed, apart, arrows = drawn_step(page)
    assert listed == ["-7", "2"], listed
    ends = arrows_from(arrows, "pointer", "inserted")
    assert len(ends) == 1 and ends[0][3] is True and "inserted" in ends[0][4], (ends, apart)
    assert [e[2] for e in arrows_from(arrows, "pointer", "current")] == ["-7"], arrows
    assert [e[2] for e in arrows_from(arrows, "pointer", "Header")] == ["header"], arrows
    step_after(page, "current->Next = inserted;")
    listed, apart, arrows = drawn_step(page)
    assert listed == ["-7", "7", "2"] and apart == [], (listed, apart)
    assert [e[2] for e in arrows_from(arrows, "link", "-7")] == ["7"], arrows
    assert [e[2] for e in arrows_from(arrows, "link", "7")] == ["2"], arrows
    # That step is past the if's block: inserted is drawn no more.
    assert arrows_from(arrows, "pointer", "inserted") == [], arrows
    words = page.element("step-words")
    assert words.get_attribute("aria-live") == "polite"
    assert words.text == "current->Next now points to the node holding 7", words.text
    # The first element removed: the header's link is the one written.
    step_on_own_list(page, "morvu_9", "30 1")
    step_after(page, "previous->Next = current->Next;")
    listed, apart, arrows = drawn_step(page)
    header_links = arrows_from(arrows, "link", "header")
    assert listed == ["1"], listed
    assert [e[2] for e in header_links] == ["1"], arrows
    header = page.driver.find_element(By.CSS_SELECTOR, "#step-drawing .snode.header")
    assert "relinked" in header.get_attribute("class"), header.get_attribute("class")
    assert [a[0] for a in apart] == ["30"], apart
    step_after(page, "DisposeNode(current);")
    _, apart, _ = drawn_step(page)
    assert len(apart) == 1 and apart[0][0] == "30" and "removed" in apart[0][1], apart
    # A call is a frame of its own, which shows what it returns; the
    # operation's answer shows at its end.
    step_on_own_list(page, "morvu_5", "1 3 5 8")

    def frames():
        return page.driver.execute_script("""
            return Array.from(document.querySelectorAll('#step-drawing .frame')).map(function (f) {
              var r = f.querySelector('.returned');
              return [f.dataset.function, r ? r.textContent : null];
            });""")
    step_after(page, "const std::int64_t step = Difference(First, First->Next);")
    assert frames() == [["IsProgression", None], ["Difference", "returns 2"]], frames()
    go_to_step(page, int(page.text("step-count")))
    assert frames() == [["IsProgression", "returns false"]], frames()


def stepping_keys_and_focus(page, programs):
    """The keys in the step view, the slider, the focus never on the body,
    a speed change during Play, the view in sight when it opens, and line
    numbers beside the source."""
    page.driver.set_window_size(1280, 757)
    # Long enough that Play at ten steps a second runs on past the checks.
    step_on_own_list(page, "morvu_3", "-7 2 -3 4 -5 6 -1 8")
    top = page.driver.execute_script(
        "return document.getElementById('stepping').getBoundingClientRect().top")
    # The page scrolls by whole pixels; a box may stand a fraction of one off.
    assert -1 < top < 757, "the step view opened at y = %s" % top
    count = int(page.text("step-count"))
    def focused():
        return page.driver.switch_to.active_element.get_attribute("id") or \
            page.driver.switch_to.active_element.tag_name

    def at_step(number, why):
        assert page.text("step-number") == str(number), "%s: step %s, not %s" % (
            why, page.text("step-number"), number)
    assert focused() == "step-forward", "the view opened with the focus on %s" % focused()
    page.element("step-forward").send_keys(Keys.END)
    at_step(count, "End")
    assert focused() == "step-back", "End left the focus on %s" % focused()
    page.driver.switch_to.active_element.send_keys(Keys.HOME)
    at_step(1, "Home")
    assert focused() == "step-forward", "Home left the focus on %s" % focused()
    page.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
    page.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
    at_step(3, "two right arrows")
    page.driver.switch_to.active_element.send_keys(Keys.ARROW_LEFT)
    at_step(2, "a left arrow")
    # Forward to the last step by clicks: the focus goes to Back.
    for _ in range(count):
        if page.element("step-forward").is_enabled():
            page.element("step-forward").click()
    assert focused() == "step-back", "Forward at the last step left the focus on %s" % focused()
    page.element("step-first").click()
    assert focused() == "step-forward", "To the start left the focus on %s" % focused()
    # The slider over all steps.
    slider = page.element("step-slider")
    assert slider.get_attribute("max") == str(count), slider.get_attribute("max")
    slider.send_keys(Keys.END)
    at_step(count, "the slider's End")
    slider.send_keys(Keys.HOME)
    at_step(1, "the slider's Home")
    # Space plays and pauses; a new speed counts during Play.
    Select(page.element("step-speed")).select_by_value("1000")
    page.element("step-forward").send_keys(" ")
    assert page.text("step-play") == "Pause", page.text("step-play")
    Select(page.element("step-speed")).select_by_value("100")
    # Ten steps a second from now on: a few in 1.5 s, where one a second
    # would make one.
    at = int(page.text("step-number"))
    time.sleep(1.5)
    assert int(page.text("step-number")) - at >= 5, "the new speed waited: %s to %s" % (
        at, page.text("step-number"))
    page.element("step-back").send_keys(" ")
    assert page.text("step-play") == "Play", page.text("step-play")
    # Line numbers beside each line of the source.
    numbers = page.driver.execute_script("""
        return Array.from(document.querySelectorAll('#step-source .line')).slice(0, 3).map(function (l) {
          return getComputedStyle(l, '::before').content; });""")
    assert numbers == ['"1"', '"2"', '"3"'], numbers
    page.driver.set_window_size(1200, 1000)


def stepping_no_stale_list(page, programs):
    """Stepping the program's own run takes the current input, or says why
    it cannot: after a failed run, and after an edit not yet run."""
    page.driver.get(page.url)
    page.start("morvu_3", "1 2 x")
    page.until(page.ended, "the failed run")
    page.element("step").click()
    page.until(lambda: page.text("own-note") or page.element("stepping").is_displayed(), "a reason")
    assert not page.element("stepping").is_displayed(), "a failed run's list was stepped"
    assert "printed no list" in page.text("own-note"), page.text("own-note")
    # A run, then an edit: the edited input is not the one that ran.
    page.start("morvu_3", "-7 2")
    page.until(page.waiting, "the wait")
    page.element("end-input").click()
    page.until(page.ended, "the end")
    area = page.element("file-text")
    area.send_keys(" 5")
    page.element("step").click()
    page.until(lambda: page.text("own-note") or page.element("stepping").is_displayed(), "a reason")
    assert not page.element("stepping").is_displayed(), "a list of an earlier input was stepped"
    assert "edited since the latest run" in page.text("own-note"), page.text("own-note")
    # Run again: the steps are those of this input.
    page.element("run").click()
    page.until(page.waiting, "the wait")
    page.element("end-input").click()
    page.until(page.ended, "the end")
    page.element("step").click()
    page.until(lambda: page.element("stepping").is_displayed(), "the steps")
    go_to_step(page, 1)
    listed, _, _ = drawn_step(page)
    assert listed == ["-7", "2", "5"], listed


CHECKS = [
    a_first_run_reaches_its_wait,
    every_program_ends_with_a_typed_line,
    every_wait_ends_at_the_end_of_input,
    a_bad_token_is_reported_without_a_wait,
    standard_output_is_held_as_a_pipes,
    an_uploaded_file_is_the_input,
    an_empty_file_draws_the_empty_list,
    the_arrows_point_from_head_to_nil,
    the_marks_are_legible_and_explained,
    the_marks_differ_in_pattern_and_contrast,
    a_million_numbers_reach_the_wait,
    a_large_file_is_shown_as_its_size_and_head,
    an_input_the_address_cannot_hold_is_told,
    stop_ends_a_run,
    the_address_keeps_program_and_input,
    a_list_of_ones_own_for_every_program,
    stepping_follows_every_operation,
    a_relinked_box_is_shown_at_its_step,
    stepping_takes_lists_up_to_its_cap,
    stepping_draws_the_codes_pointers,
    stepping_keys_and_focus,
    stepping_no_stale_list,
    the_seed_repeats_a_run,
    the_seed_takes_what_the_clock_reads,
    an_input_error_clears_the_run_before,
    a_byte_order_mark_is_told,
    the_unpacked_zip_runs_from_a_file,
    the_keyboard_alone_runs_a_program,
    the_page_fits_a_phone,
    a_screenshot_is_not_blank,
    everything_came_from_the_site,
]


def run_checks(title, site, checks, run_one):
    """Each check by run_one(page, check) on one browser's page, told ok or
    FAIL; the time; 1 when any failed, else 0."""
    started = time.monotonic()
    page = Page(site)
    failures = 0
    try:
        for check in checks:
            try:
                run_one(page, check)
                print("ok   " + check.__name__)
            except AssertionError as e:
                failures += 1
                print("FAIL %s: %s" % (check.__name__, e))
    finally:
        page.close()
    print("%s: %.1f s" % (title, time.monotonic() - started))
    return 1 if failures else 0


def main(argv):
    site, table = argv[1], argv[2]
    programs = program_output.read_table(table)
    checks = [c for c in CHECKS if not argv[3:] or c.__name__ in argv[3:]]

    def from_a_fresh_page(page, check):
        # Whatever the check before left running.
        page.driver.get(page.url)
        check(page, programs)

    return run_checks("page test", site, checks, from_a_fresh_page)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
