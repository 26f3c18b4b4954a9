#!/usr/bin/python3
"""The page in headless Chromium, served from the built site on 127.0.0.1
only: every program runs; its output shows before the closing wait, and its
list is drawn there; a typed line and the end-of-input control each end the
wait with status 0; a bad token shows the report with status 1, a note on
it and no wait; the list is drawn with the right boxes and the right ones
marked, from Head to nil with the arrows pointing that way; the report's
address resolves in the module's debug information; a million numbers reach
the wait; Stop ends a run; the address keeps the program and its input; a
byte-order mark is told; the unpacked ZIP runs from file://; the page works
from the keyboard alone and at a phone's width; a screenshot is not blank.

usage: page_test.py SITE_DIR PROGRAM_TABLE [CHECK...]   (default every check)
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


def a_bad_token_is_reported_without_a_wait(page, programs):
    page.start("morvu_3", file_text="12 -7 x 3")
    page.until(page.ended, "morvu_3 ends")
    assert page.text("status") == "1", "status " + page.text("status")
    report = page.text("report")
    assert report.startswith(REPORT_START) and report.endswith(".\r\nInvalid numeric input.\r\n\r\n"), \
        repr(report)
    assert page.text("output") == ""
    assert not page.waiting(), "waits after the report"
    assert "106" in page.text("report-note"), "no note on the code: %r" % page.text("report-note")
    assert page.lists() == [] and "failure report" in page.text("drawing"), page.text("drawing")
    # The page's module is the cut one: its address resolves in the full one.
    address = report[len(REPORT_START):len(REPORT_START) + 8]
    full = os.path.join(page.site, "..", "bin", "morvu_3.wasm")
    where = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "..",
                                                         "report_address.py"), full, address],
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


def a_million_numbers_reach_the_wait(page, programs):
    """The pane holds its two ends, the drawing its first boxes, and the
    download the whole output; the console shows text before the wait."""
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
    # A value wider than the program's list is told, not narrowed.
    Select(page.element("program")).select_by_value("morvu_9")
    page.element("own-list").clear()
    page.element("own-list").send_keys("1 200")
    page.element("run").click()
    page.until(page.ended, "morvu_9 ends")
    assert "-128..127, not 200" in page.text("drawing"), page.text("drawing")
    # The address keeps the list; the program's own run is the default again.
    assert "list=1+200" in page.driver.current_url, page.driver.current_url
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
            "return Array.from(document.querySelectorAll('#step-drawing .value'))"
            ".map(function (e) { return e.textContent; })")
        number = int(line.split()[1]) if line.startswith("line ") else None
        steps.append((number, source[number - 1].strip() if number else line, values))
        if page.element("step-forward").is_enabled():
            page.element("step-forward").click()
    return steps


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
        page.driver.get(page.url)
        Select(page.element("program")).select_by_value(name)
        page.element("own-list").send_keys(values)
        page.element("source-own").click()
        page.element("step").click()
        steps = steps_of(page)
        wanted = [a[0] if isinstance(a, tuple) else a for a in after]
        assert steps[0][2] == values.split() and steps[-1][2] == wanted, \
            "%s on %r: from %s to %s" % (name, values, steps[0][2], steps[-1][2])
        for number, text, _ in steps[1:-1]:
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


def the_unpacked_zip_runs_from_a_file(page, programs):
    build = os.path.join(page.site, "..")
    archive = [name for name in os.listdir(build) if name.endswith("-web.zip")]
    assert len(archive) == 1, "the ZIP: %s" % archive
    unpacked = tempfile.mkdtemp(prefix="morvu-zip-")
    try:
        with zipfile.ZipFile(os.path.join(build, archive[0])) as z:
            z.extractall(unpacked)
        folder = os.path.join(unpacked, archive[0][:-len(".zip")])
        page.driver.get("file://" + os.path.join(folder, "index.html"))
        for name in ("morvu_3", "morvu_9"):
            run_to_the_wait(page, programs[name])
            if name == "morvu_3":
                # The shipped example, from the page's own script.
                assert page.text("output").startswith("12 -7 7 0 "), repr(page.text("output"))
            page.element("end-input").click()
            finish(page, programs[name])
    finally:
        shutil.rmtree(unpacked, ignore_errors=True)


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


CHECKS = [
    a_first_run_reaches_its_wait,
    every_program_ends_with_a_typed_line,
    every_wait_ends_at_the_end_of_input,
    a_bad_token_is_reported_without_a_wait,
    an_uploaded_file_is_the_input,
    an_empty_file_draws_the_empty_list,
    the_arrows_point_from_head_to_nil,
    the_marks_are_legible_and_explained,
    a_million_numbers_reach_the_wait,
    stop_ends_a_run,
    the_address_keeps_program_and_input,
    a_list_of_ones_own_for_every_program,
    stepping_follows_every_operation,
    the_seed_repeats_a_run,
    a_byte_order_mark_is_told,
    the_unpacked_zip_runs_from_a_file,
    the_keyboard_alone_runs_a_program,
    the_page_fits_a_phone,
    a_screenshot_is_not_blank,
    everything_came_from_the_site,
]


def main(argv):
    site, table = argv[1], argv[2]
    programs = program_output.read_table(table)
    checks = [c for c in CHECKS if not argv[3:] or c.__name__ in argv[3:]]
    started = time.monotonic()
    page = Page(site)
    failures = 0
    try:
        for check in checks:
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
