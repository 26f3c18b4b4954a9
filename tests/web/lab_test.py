#!/usr/bin/env python3
"""The "Write it yourself" view in headless Chromium.

lab_test.py LAB_SITE [CHECK...]

LAB_SITE is the web build's lab-site/ (the site with lab/ in it). Served on
127.0.0.1 as docs/web.md says, a learner's operation is compiled in the
page's worker and checked against the program's own: each program's own
operation checks "same" on every list; slips of a learner are told where
they cut, leak or loop; clang's messages stand at their lines; the address
carries code that is only shown; the unpacked lab ZIP works served and
tells how to serve it when opened from a file. Prints the compiler's load
and each check's time, which bench/lab_bench.py measures properly.
"""
import os
import re
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_test import (Page, QuietHandler, arrows_from, drawn_step, first_statement,  # noqa: E402
                       run_checks, step_after, step_on_own_list, unpacked_zip)

# The compiler's first load and a check of the five programs fit well inside.
TIMEOUT = 120
PROGRAMS = ["morvu_9", "morvu_3", "morvu_10", "morvu_7", "morvu_5"]


def until(page, what, why, timeout=TIMEOUT):
    from selenium.webdriver.support.ui import WebDriverWait
    try:
        return WebDriverWait(page.driver, timeout).until(lambda _: what())
    except Exception:
        raise AssertionError("timed out waiting until %s (status: %r)" % (why, page.text("lab-status")))


def open_lab(page, base=None, fragment=""):
    # From another document, so that an address differing in its fragment
    # alone loads the view afresh.
    page.driver.get("about:blank")
    page.driver.get((base or page.url) + "lab/index.html" + fragment)
    until(page, lambda: page.element("lab-program").get_attribute("value"), "the view is up", 10)


def own_source(page, program):
    return page.driver.execute_script(
        "return MorvuLab.exercise(morvuLabSources, arguments[0]).own;", program)


def set_source(page, program, text):
    page.driver.execute_script("""
        var select = document.getElementById('lab-program');
        if (select.value !== arguments[0]) {
          select.value = arguments[0];
          select.dispatchEvent(new Event('change'));
        }
        document.getElementById('lab-source').value = arguments[1];""", program, text)


def check(page, program, text, values=""):
    """Checks text as program's operation; the verdict rows, or None when it
    does not compile."""
    set_source(page, program, text)
    box = page.element("lab-list")
    box.clear()
    if values:
        box.send_keys(values)
    started = time.monotonic()
    page.element("lab-check").click()
    until(page, lambda: page.element("lab-check").is_enabled(), "the check ends")
    elapsed = time.monotonic() - started
    rows = page.driver.execute_script("""
        if (document.getElementById('lab-results').hidden) return null;
        return Array.from(document.querySelectorAll('#lab-results tbody tr')).map(function (tr) {
          return Array.from(tr.cells).map(function (td) { return td.textContent; });
        });""")
    return rows, elapsed


def diagnostics(page):
    return page.driver.execute_script("""
        return Array.from(document.querySelectorAll('#lab-diagnostics button')).map(function (b) {
          return [+b.dataset.line, +b.dataset.column, b.textContent];
        });""")


def every_own_operation_checks_same(page):
    open_lab(page)
    for program in PROGRAMS:
        rows, elapsed = check(page, program, own_source(page, program), "4 -9 0 -9")
        assert rows, "%s: no verdicts: %r" % (program, page.text("lab-status"))
        wrong = [r for r in rows if r[3] != "same"]
        assert not wrong, "%s: %r" % (program, wrong)
        assert not page.element("lab-progress-label").is_displayed(), "the load's bar after the load"
        assert any(r[0].startswith("your list: 4 -9 0 -9") for r in rows), rows
        print("     %s: compiled, linked and checked in %s ms" %
              (program, page.element("lab-status").get_attribute("data-time")))
    loaded = page.element("lab-status").get_attribute("data-loaded")
    print("     the compiler loaded in %s ms" % loaded)
    # A value the program's width does not hold is told, not narrowed.
    check(page, "morvu_9", own_source(page, "morvu_9"), "5 300")
    assert page.text("lab-status") == "This program's list holds values in -128..127, not 300.", \
        page.text("lab-status")


# A learner's slips: (program, own text, slipped text, list, the verdict's
# words on that list). Each is the project's own operation with one change.
SLIPS = [
    ("morvu_3", "      inserted->Next = following;\n", "",
     "a mixed list", r"the list is cut after 7 \(the node made behind -7\): its Next was never set"),
    ("morvu_9", "      current = previous->Next;", "      current = current->Next;",
     "a mixed list", r"line 14, column \d+: current points to a released node \(it held 25\)"),
    ("morvu_7", "  if (First == nullptr) return;\n", "",
     "the empty list", r"line 10, column \d+: First is null, and the code reads through it"),
    ("morvu_10", "  DisposeNode(candidate);\n", "",
     "one negative element", r"the node holding -5 left the list and was never released"),
    ("morvu_10", "  DisposeNode(candidate);\n", "  DisposeNode(candidate);\n  DisposeNode(candidate);\n",
     "one negative element", r"line 21, column \d+: DisposeNode of something that is not a live node"),
    ("morvu_7", "  PNode node = NewNode<TNode>();\n", "  PNode node = tail + 1;\n",
     "one element", r"line 20, column \d+: node points outside every node \(the code writes at \d+\)"),
    ("morvu_7", "  tail->Next = node;\n", "",
     "one element", r"a node was made and never linked \(it holds 6\)"),
    ("morvu_3", "    current = following;\n", "",
     "one element", r"stopped after 2000000 steps: a loop that does not end\?"),
    ("morvu_7", "void AppendMaxPlusOne(PNode& First) {\n",
     "void AppendMaxPlusOne(PNode& First) {\n  PNode copies[1000] = {First};\n  AppendMaxPlusOne(copies[0]);\n",
     "one element", r"line 10, column \d+: the stack ran out: a call that calls itself without end\?"),
    ("morvu_3", "    current = following;\n", "",
     "one negative element", r"the lab's heap of 32768 nodes is used up"),
    ("morvu_5", "    if (Difference(previous, current) != step) return false;\n", "",
     "a mixed list", r"your answer is TRUE, the program's FALSE"),
]


def slips_are_told_where_they_happen(page):
    open_lab(page)
    for program, own, slipped, list_name, words in SLIPS:
        text = own_source(page, program)
        assert own in text, "%s: no %r in its operation" % (program, own)
        rows, elapsed = check(page, program, text.replace(own, slipped, 1))
        assert rows, "%s: no verdicts: %r" % (program, page.text("lab-status"))
        row = [r for r in rows if r[0].startswith(list_name + ":")]
        assert row and re.search(words, row[0][3]), "%s, %s: %r" % (program, list_name, row)
        assert page.text("lab-status").startswith("Differs from the program"), page.text("lab-status")


def a_syntax_error_shows_clangs_message_at_its_line(page):
    open_lab(page)
    text = own_source(page, "morvu_5").replace("    previous = current;", "    previous = current", 1)
    rows, _ = check(page, "morvu_5", text)
    assert rows is None, rows
    said = diagnostics(page)
    assert [1 for line, column, words in said
            if line == 19 and column == 23 and "error: expected ';' after expression" in words], said
    # Its line is marked beside the editor, with the message.
    marks = page.driver.execute_script("""
        return Array.from(document.querySelectorAll('#lab-gutter span')).map(function (s, i) {
          return [i + 1, s.className, s.title];
        }).filter(function (m) { return m[1]; });""")
    assert marks == [[19, "error", "23: expected ';' after expression"]], marks
    # clang's own text, with its caret under the column.
    assert "19 |     previous = current\n" in page.text("lab-clang"), page.text("lab-clang")
    assert "  |                       ^\n" in page.text("lab-clang"), page.text("lab-clang")
    page.driver.find_elements("css selector", "#lab-diagnostics button")[0].click()
    caret = page.driver.execute_script(
        "var s = document.getElementById('lab-source'); return s.value.slice(0, s.selectionStart).split('\\n').length;")
    assert caret == 19, caret
    # What the link lacks is told in the lab's terms.
    rows, _ = check(page, "morvu_7", own_source(page, "morvu_7").replace("NewNode<TNode>()", "new TNode", 1))
    status = page.text("lab-status")
    assert rows is None and status.startswith("It does not link: ") and \
        "undefined symbol: operator new" in status and "come from NewNode<TNode>()" in status, status
    # A warning does not stop the check.
    text = own_source(page, "morvu_9").replace("  PNode previous = Header;\n",
                                              "  PNode previous = Header;\n  int unused = 0;\n", 1)
    rows, _ = check(page, "morvu_9", text)
    assert rows and all(r[3] == "same" for r in rows), (rows, page.text("lab-status"))
    assert [1 for line, column, words in diagnostics(page)
            if line == 9 and "warning: unused variable 'unused'" in words], diagnostics(page)


def an_endless_loop_is_stopped_and_stop_works(page):
    open_lab(page)
    text = own_source(page, "morvu_10").replace(
        "    previous = current;\n", "    previous = current;\n    while (previous != nullptr) {}\n", 1)
    rows, elapsed = check(page, "morvu_10", text)
    assert rows, page.text("lab-status")
    # The empty list never enters the walk; every other one loops.
    looped = [r for r in rows if not r[0].startswith("the empty list")]
    assert looped and all("stopped after 2000000 steps" in r[3] for r in looped), rows
    print("     an endless loop stopped within its cap: the check took %s ms" %
          page.element("lab-status").get_attribute("data-time"))
    # Stop ends a check at once, and the view checks again after it.
    set_source(page, "morvu_10", own_source(page, "morvu_10"))
    page.element("lab-check").click()
    page.element("lab-stop").click()
    until(page, lambda: page.text("lab-status") == "Stopped.", "Stop is told", 10)
    rows, _ = check(page, "morvu_10", own_source(page, "morvu_10"))
    assert rows and all(r[3] == "same" for r in rows), rows


def shown_steps(page):
    """Every step of the step view: (its line, the words, the list's values)."""
    until(page, lambda: page.element("stepping").is_displayed(), "the steps", TIMEOUT)
    page.element("step-first").click()
    steps = []
    for _ in range(int(page.text("step-count"))):
        values = page.driver.execute_script(
            "return Array.from(document.querySelectorAll('#step-drawing .snodes:not(.apart) .value'))"
            ".map(function (e) { return e.textContent; })")
        steps.append((page.text("step-line"), page.text("step-words"), values))
        if page.element("step-forward").is_enabled():
            page.element("step-forward").click()
    return steps


def step_learner(page, program, text, values):
    """Steps text as program's operation on values, in the lab."""
    set_source(page, program, text)
    box = page.element("lab-list")
    box.clear()
    box.send_keys(values)
    page.driver.execute_script("morvuPage.hideSteps();")
    page.element("lab-step").click()
    until(page, lambda: page.element("stepping").is_displayed() or page.element("lab-step").is_enabled(),
          "the steps of %s" % program)
    assert page.element("stepping").is_displayed(), "%s: no steps: %s" % (program, page.text("lab-status"))


# A list each that takes every branch of the operation.
STEPPED_LISTS = [("morvu_9", "30 1 -40 5"), ("morvu_3", "-7 2 -1"), ("morvu_10", "3 -7 5 -2"),
                 ("morvu_7", "3 9 -4"), ("morvu_5", "1 3 5 8")]


# What the lab's heap writes into a made node's Value (web/lab/lab_heap.cpp),
# for a width of 4 and of 1.
UNSET_VALUES = {"-1515870811", "-91"}


def by_the_heap(mine, theirs):
    """Whether a step of the lab and of the site differ only by what their
    heaps hold in a node just made: the site's plain heap some leftover (0
    in a fresh block), the lab's its marks, which a write then changes."""
    if UNSET_VALUES & set(mine[2]):
        return len(mine[2]) == len(theirs[2]) and \
            all(a == b or a in UNSET_VALUES for a, b in zip(mine[2], theirs[2]))
    # A field written with what the site's block held by chance: a change
    # in the lab's words alone.
    kept = [w for w in mine[1].split("; ")
            if not re.fullmatch(r"\w+->(Next now points to nil|Value is now -?\d+)", w)]
    return mine[2] == theirs[2] and ("; ".join(kept) or "nothing changed") == theirs[1]


def a_learners_code_is_stepped_as_the_programs_own(page):
    """The program's own operation, pasted as a learner's code, steps as the
    site's step view steps the program's build: the same lines, the same
    words, the same lists drawn, for every program (but what a node just
    made holds before its fields are written, which the two heaps fill
    apart). The lab's steps come from
    the learner's code alone (its syntax tree and debug information, read in
    the page), the site's from the build."""
    for program, values in STEPPED_LISTS:
        step_on_own_list(page, program, values)
        theirs = shown_steps(page)
        open_lab(page)
        step_learner(page, program, own_source(page, program), values)
        mine = shown_steps(page)
        assert len(mine) > 3, (program, mine)
        for i, (a, b) in enumerate(zip(mine, theirs)):
            assert a[0] == b[0], "%s on %s, step %d: the lab's %r, the site's %r" % (program, values, i + 1, a, b)
            assert a == b or by_the_heap(a, b), \
                "%s on %s, step %d: the lab's %r, the site's %r" % (program, values, i + 1, a, b)
        assert mine[-1][2] == theirs[-1][2], (program, mine[-1], theirs[-1])
        assert len(mine) == len(theirs), "%s: %d steps, the site's %d" % (program, len(mine), len(theirs))
        source = page.text("step-source").split("\n")
        assert mine[0][0] == "line %d" % first_statement(source, page.text("step-file")), mine[0]
        print("     %s: stepped in the lab in %s ms" % (program, page.element("lab-stepped").get_attribute("data-time")))
    # The pointers drawn: after the node is made, inserted ends at a box
    # apart; after current->Next = inserted the list reads -7 7 2.
    step_learner(page, "morvu_3", own_source(page, "morvu_3"), "-7 2")
    step_after(page, "PNode inserted = NewNode<TNode>();")
    listed, apart, arrows = drawn_step(page)
    ends = arrows_from(arrows, "pointer", "inserted")
    assert listed == ["-7", "2"] and len(ends) == 1 and ends[0][3] is True, (listed, arrows)
    step_after(page, "current->Next = inserted;")
    listed, apart, arrows = drawn_step(page)
    assert listed == ["-7", "7", "2"] and [e[2] for e in arrows_from(arrows, "link", "7")] == ["2"], arrows
    assert page.text("step-words") == "current->Next now points to the node holding 7", page.text("step-words")


def code_nobody_has_seen_is_stepped(page):
    """A learner's own way of writing morvu_3's insertion (a for loop, a
    helper function, other names) is stepped at its own lines, its own
    pointers drawn; the slip of a left-out link is shown, after Check, in
    the step view on the first list that differs, at the step it cuts."""
    open_lab(page)
    text = own_source(page, "morvu_3")
    start = text.index("void InsertAbsAfterNegatives")
    mine = text[:start] + """static PNode Made(PNode after, PNode before) {
  PNode fresh = NewNode<TNode>();
  fresh->Value = AbsoluteValue(after->Value);
  fresh->Next = before;
  return fresh;
}

void InsertAbsAfterNegatives(PNode& Header) {
  if (Header == nullptr) return;
  for (PNode walker = Header->Next; walker != nullptr; walker = walker->Next) {
    if (walker->Value < 0) walker = walker->Next = Made(walker, walker->Next);
  }
}

}  // namespace morvu::i32
"""
    step_learner(page, "morvu_3", mine, "-4 6")
    steps = shown_steps(page)
    lines = mine.split("\n")
    marked = [lines[int(line.split()[1]) - 1].strip() for line, _, _ in steps if line.startswith("line ")]
    for statement in ["PNode fresh = NewNode<TNode>();", "fresh->Next = before;", "return fresh;",
                      "if (walker->Value < 0) walker = walker->Next = Made(walker, walker->Next);"]:
        assert statement in marked, (statement, marked)
    assert steps[-1][2] == ["-4", "4", "6"], steps[-1]
    words = [w for _, w, _ in steps]
    assert any(w.startswith("InsertAbsAfterNegatives calls Made: after points to the node holding -4") for w in words), words
    assert "Made returns the node holding 4" in " ".join(words) and "a new node, fresh" in " ".join(words), words
    # The slip, checked: the step view opens on the first list that differs.
    slipped = text.replace("      inserted->Next = following;\n", "", 1)
    rows, _ = check(page, "morvu_3", slipped)
    first = [r for r in rows if r[3] != "same"][0]
    until(page, lambda: page.element("stepping").is_displayed(), "the steps of the first failing list")
    assert page.text("lab-stepped").startswith("The steps of your operation on " + first[0].split(":")[0] + " ("), \
        (page.text("lab-stepped"), first)
    step_after(page, "current->Next = inserted;")
    value = str(abs(int([v for v in first[0].split(": ")[1].split() if int(v) < 0][0])))
    assert page.text("step-words") == ("current->Next now points to the node holding %s; the list is cut after %s: "
                                       "its Next was never set" % (value, value)), page.text("step-words")
    listed, _, arrows = drawn_step(page)
    assert listed[-1] == value and arrows_from(arrows, "link", value) == [], (listed, arrows)
    # A statement the stepping does not take is told as such, not as a link error.
    looped = text[:start] + """void InsertAbsAfterNegatives(PNode& Header) {
  PNode current = Header;
  do current = current->Next; while (current != nullptr);
}

}  // namespace morvu::i32
"""
    set_source(page, "morvu_3", looped)
    page.driver.execute_script("morvuPage.hideSteps();")
    page.element("lab-step").click()
    until(page, lambda: page.element("lab-step").is_enabled(), "the do loop's answer")
    assert page.text("lab-status") == ("It compiles, but cannot be stepped: a do loop at line %d is not stepped; "
                                       "Check still runs it." % (looped.split("\n").index(
                                           "  do current = current->Next; while (current != nullptr);") + 1)), \
        page.text("lab-status")
    assert not page.element("stepping").is_displayed()


def code_in_the_address_is_shown_not_run(page):
    code = "int broken( {\n"
    open_lab(page, fragment="#" + urllib.parse.urlencode({"program": "morvu_7", "code": code}))
    shown = page.element("lab-source").get_attribute("value")
    assert shown == code, repr(shown)
    assert page.element("lab-from-address").is_displayed(), "no note on the address's code"
    # The compiler loads as the view opens; the code waits for Check.
    until(page, lambda: page.element("lab-status").get_attribute("data-loaded"), "the compiler loads")
    time.sleep(0.5)
    assert page.text("lab-status").startswith("Compiler loaded in "), page.text("lab-status")
    assert not diagnostics(page) and not page.element("lab-results").is_displayed(), "compiled before Check"
    # Typing keeps the code in the address.
    page.element("lab-source").send_keys("}")
    fields = urllib.parse.parse_qs(urllib.parse.urlparse(page.driver.current_url).fragment)
    assert fields.get("code") == [code + "}"], fields


def the_unpacked_lab_zip_works_served_and_says_how_from_a_file(page):
    with unpacked_zip(page, "-lab.zip") as folder:
        assert os.path.getsize(os.path.join(folder, "lab", "compiler", "LICENSE")) > 10000
        page.driver.get("file://" + os.path.join(folder, "lab", "index.html"))
        until(page, lambda: page.element("lab-served").is_displayed(), "the note on serving", 10)
        command = page.text("lab-serve")
        assert command == "python3 -m http.server --bind 127.0.0.1 -d '%s'" % folder, command
        assert not page.element("lab-check").is_enabled()
        # Served as the note says (a server of the folder), the view checks.
        served = Page(folder)
        try:
            open_lab(served)
            rows, _ = check(served, "morvu_3", own_source(served, "morvu_3"))
            assert rows and all(r[3] == "same" for r in rows), rows
        finally:
            served.close()
        # The front page of the lab's site leads to the view.
        page.driver.get("file://" + os.path.join(folder, "index.html"))
        links = page.driver.find_elements("css selector", "#lab-link a")
        assert links and links[0].get_attribute("href").endswith("/lab/index.html"), \
            "no way to the lab on its site's front page"


def the_lab_fits_a_phone(page):
    page.driver.set_window_size(360, 740)
    try:
        open_lab(page)
        # The widest things: the verdicts of a slip and clang's output.
        text = own_source(page, "morvu_3")
        check(page, "morvu_3", text.replace("      inserted->Next = following;\n", "", 1), "-2147483648 " * 8)
        assert page.element("lab-results").is_displayed()
        check(page, "morvu_3", text.replace("PNode following", "PNode following following", 1))
        page.element("lab-clang-all").find_element("css selector", "summary").click()
        wide = page.driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        assert wide <= 0, "%d pixels wider than the screen" % wide
    finally:
        page.driver.set_window_size(1200, 1000)


def everything_came_from_the_site(page):
    assert not QuietHandler.missing, "asked of the server and missing: %s" % QuietHandler.missing
    names = page.driver.execute_script(
        "return performance.getEntriesByType('resource').map(function (e) { return e.name; });")
    elsewhere = [n for n in names if not n.startswith(page.url)]
    assert not elsewhere, elsewhere


CHECKS = [
    every_own_operation_checks_same,
    slips_are_told_where_they_happen,
    a_syntax_error_shows_clangs_message_at_its_line,
    an_endless_loop_is_stopped_and_stop_works,
    a_learners_code_is_stepped_as_the_programs_own,
    code_nobody_has_seen_is_stepped,
    code_in_the_address_is_shown_not_run,
    the_lab_fits_a_phone,
    the_unpacked_lab_zip_works_served_and_says_how_from_a_file,
    everything_came_from_the_site,
]


def main(argv):
    site = argv[1]
    checks = [c for c in CHECKS if not argv[2:] or c.__name__ in argv[2:]]
    return run_checks("lab test", site, checks, lambda page, check: check(page))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
