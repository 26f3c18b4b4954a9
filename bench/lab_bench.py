#!/usr/bin/python3
"""The "Write it yourself" view's speed, in headless Chromium, served on
127.0.0.1: the compiler's load, cold (a fresh browser profile, so nothing
cached) and warm (the page loaded again in the same profile), and for each
program the time from the click on Check to the verdicts on every list of
its own operation: compiled, linked with the harness and run beside the
program's own. The first check of a program compiles the harness too; the
next ones reuse it, as a learner's checks after the first do. Then, for each
program, the time from the click on "Step through it" to the step view
shown, on a list of 50 elements: the compiler's syntax tree of the code, the
step calls placed, the stepped copy compiled and linked, its variables read
from its debug information, the operation stepped and every step read and
told, and the first step drawn (the code changed by a comment each time, so
nothing built before is reused).

usage: bench/lab_bench.py LAB_SITE_DIR   (the web build's lab-site/)

Each figure is the median of RUNS rounds (default 3).
"""
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
from page_test import Page  # noqa: E402

TIMEOUT_S = 180
PROGRAMS = ["morvu_9", "morvu_3", "morvu_10", "morvu_7", "morvu_5"]


def check(page, program):
    """(ms from the click to the verdicts, the worker's {harness, compile, link})."""
    page.driver.set_script_timeout(TIMEOUT_S)
    return page.driver.execute_async_script("""
        var done = arguments[arguments.length - 1], program = arguments[0];
        var select = document.getElementById('lab-program');
        select.value = program;
        select.dispatchEvent(new Event('change'));
        document.getElementById('lab-source').value =
          MorvuLab.exercise(morvuLabSources, program).own;
        var button = document.getElementById('lab-check'), status = document.getElementById('lab-status');
        var start = performance.now();
        new MutationObserver(function (_, observer) {
          if (button.disabled) return;
          observer.disconnect();
          if (!/^Same/.test(status.textContent)) return done([-1, status.textContent]);
          done([performance.now() - start, JSON.parse(status.dataset.built || '{}')]);
        }).observe(button, {attributes: true});
        button.click();""", program)


def step(page, program, count):
    """(ms from the click on Step to the step view shown, the worker's parts)."""
    page.driver.set_script_timeout(TIMEOUT_S)
    return page.driver.execute_async_script("""
        var done = arguments[arguments.length - 1], program = arguments[0];
        var select = document.getElementById('lab-program');
        if (select.value !== program) {
          select.value = program;
          select.dispatchEvent(new Event('change'));
        }
        document.getElementById('lab-source').value =
          MorvuLab.exercise(morvuLabSources, program).own + '// ' + arguments[1] + '\\n';
        var values = [];
        for (var i = 0; i < 50; ++i) values.push(i % 3 === 0 ? -i : i);
        document.getElementById('lab-list').value = values.join(' ');
        var view = document.getElementById('stepping'), told = document.getElementById('lab-stepped');
        morvuPage.hideSteps();
        var start = performance.now();
        new MutationObserver(function (_, observer) {
          if (view.hidden) return;
          observer.disconnect();
          done([performance.now() - start, JSON.parse(told.dataset.built || '{}'),
                +document.getElementById('step-count').textContent]);
        }).observe(view, {attributes: true});
        document.getElementById('lab-step').click();""", program, count)


def load(page):
    """The view opened: the worker's time to fetch and compile the compiler."""
    page.driver.get("about:blank")
    page.driver.get(page.url + "lab/index.html")
    page.driver.set_script_timeout(TIMEOUT_S)
    return page.driver.execute_async_script("""
        var done = arguments[arguments.length - 1], status = document.getElementById('lab-status');
        (function poll() {
          if (status.dataset.loaded) return done(+status.dataset.loaded);
          setTimeout(poll, 5);
        })();""")


def main(argv):
    site = argv[1]
    rounds = int(os.environ.get("RUNS", "3"))
    print("lab benchmark: headless Chromium, %d cores, median of %d rounds" % (os.cpu_count(), rounds))
    cold, warm = [], []
    first = {p: [] for p in PROGRAMS}
    again = {p: [] for p in PROGRAMS}
    parts = {p: [] for p in PROGRAMS}
    stepped = {p: [] for p in PROGRAMS}
    for round_ in range(rounds):
        page = Page(site)
        try:
            cold.append(load(page))
            warm.append(load(page))
            for program in PROGRAMS:
                elapsed, _ = check(page, program)
                first[program].append(elapsed)
                elapsed, built = check(page, program)
                again[program].append(elapsed)
                parts[program].append(built)
            for program in PROGRAMS:
                stepped[program].append(step(page, program, round_))
        finally:
            page.close()
    print("the compiler's load (fetch and compile of its 100 MB): cold %.0f ms, warm %.0f ms"
          % (statistics.median(cold), statistics.median(warm)))
    for program in PROGRAMS:
        if min(first[program] + again[program]) < 0:
            print("%-9s the check failed" % program)
            continue
        middle = sorted(parts[program], key=lambda b: b.get("compile", 0))[len(parts[program]) // 2]
        print("%-9s check of its own operation: %4.0f ms the first time (the harness compiled too), "
              "%4.0f ms after (compile %.0f, link %.0f, the rest running every list)"
              % (program, statistics.median(first[program]), statistics.median(again[program]),
                 middle.get("compile", 0), middle.get("link", 0)))
    for program in PROGRAMS:
        runs = sorted(stepped[program], key=lambda r: r[0])
        elapsed, built, count = runs[len(runs) // 2]
        print("%-9s stepped on 50 elements: %4.0f ms from Step to the view (syntax tree %.0f, compile %.0f, "
              "link %.0f, variables %.0f, the rest stepping %d steps and drawing)"
              % (program, elapsed, built.get("tree", 0), built.get("compile", 0), built.get("link", 0),
                 built.get("table", 0), count))


if __name__ == "__main__":
    main(sys.argv)
