#!/usr/bin/python3
"""The page's speed and memory on large inputs, in headless Chromium: morvu_3
on generated numbers (about half negative, one to four digits) uploaded as
its input file, timed in the page from the click on Run to the closing wait,
the page left idle for a few seconds after the upload; then the memory the
page holds: the JavaScript heap in use and the array buffers' backing stores
(the browser's own figures for the page's thread), and the module's memory
(the worker's WebAssembly memory), against the input's and the output's
bytes. Beside it, the same file run by Node.js as a whole process
(SITE_DIR/../bin/morvu_3.js), and the page's time over Node's.

usage: bench/page_bench.py SITE_DIR [COUNTS...]   (default 10000 1000000)

Then the steps of every program's operation on a list of 50 elements of
one's own, timed in the page from the click on "Step through the operation"
to the step view shown: the stepping module started, the operation run with
a step before each statement, every step read from the module's memory and
told in words, and the first step drawn.

Each figure is of the median round by time, of RUNS rounds (default 3), each
from a freshly loaded page (so its module's script is loaded and compiled
again); Node's is the median of as many runs, each after the page's round.

The worker's own JavaScript heap (the module's loader, the input file's
copy) is not in the browser's figures for the page and is not counted.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
from page_test import Page  # noqa: E402

TIMEOUT_S = 120


IDLE_S = 3


def numbers_file(count, folder):
    path = os.path.join(folder, "morvu_3_inp.txt")
    with open(path, "w") as f:
        f.write(" ".join(str((i * 7919 % 2001) - 1000) for i in range(count)))
    return path


def seconds_to(page, button, watched, attribute):
    """Seconds, timed in the page, from a click on `button` until the element
    `watched` loses `attribute` (the input line is enabled, a view shown)."""
    page.driver.set_script_timeout(TIMEOUT_S)
    return page.driver.execute_async_script("""
        var done = arguments[arguments.length - 1];
        var watched = document.getElementById(arguments[1]), attribute = arguments[2];
        var start = performance.now();
        new MutationObserver(function (_, observer) {
          if (!watched[attribute]) { observer.disconnect(); done((performance.now() - start) / 1000); }
        }).observe(watched, {attributes: true});
        document.getElementById(arguments[0]).click();""", button, watched, attribute)


def one_run(page, path):
    page.driver.get(page.url)
    page.driver.execute_script("""
        var select = document.getElementById('program');
        select.value = 'morvu_3';
        select.dispatchEvent(new Event('change'));""")
    page.element("file-upload").send_keys(path)
    size = os.path.getsize(path)
    page.until(lambda: page.driver.execute_script("return morvuPage.inputBytes().length") == size,
               "the upload is the input")
    time.sleep(IDLE_S)
    elapsed = seconds_to(page, "run", "line", "disabled")
    page.driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    page.driver.execute_cdp_cmd("Performance.enable", {})
    metrics = {m["name"]: m["value"]
               for m in page.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
    usage = page.driver.execute_cdp_cmd("Runtime.getHeapUsage", {})
    sizes = page.driver.execute_script("""
        return [+document.getElementById('download').dataset.bytes,
                +document.getElementById('memory').dataset.bytes];""")
    page.element("end-input").click()
    return elapsed, metrics["JSHeapUsedSize"], usage.get("backingStorageSize", 0), \
        [size] + sizes


def node_run(script, folder):
    start = time.monotonic()
    subprocess.run(["node", "--no-experimental-fetch", script], cwd=folder, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


STEPPED = [((i * 37) % 121) - 60 for i in range(50)]


def one_stepping(page, name):
    """Seconds from the click to the step view, and the number of steps."""
    page.driver.get(page.url)
    page.driver.execute_script("""
        var select = document.getElementById('program');
        select.value = arguments[0];
        select.dispatchEvent(new Event('change'));
        document.getElementById('own-list').value = arguments[1];
        document.getElementById('source-own').checked = true;""", name, " ".join(map(str, STEPPED)))
    return seconds_to(page, "step", "stepping", "hidden"), int(page.text("step-count"))


def main(argv):
    site = argv[1]
    counts = [int(c) for c in argv[2:]] or [10000, 1000000]
    rounds = int(os.environ.get("RUNS", "3"))
    print("page benchmark: morvu_3 in headless Chromium, %d cores, median of %d rounds"
          % (os.cpu_count(), rounds))
    script = os.path.abspath(os.path.join(site, "..", "bin", "morvu_3.js"))
    page = Page(site)
    folder = tempfile.mkdtemp(prefix="page-bench-", dir=page.browser_dir)
    try:
        for count in counts:
            path = numbers_file(count, folder)
            runs, node = [], []
            for _ in range(rounds):
                runs.append(one_run(page, path))
                node.append(node_run(script, folder))
            runs.sort(key=lambda r: r[0])
            node.sort()
            seconds, heap, backing, (inp, out, module) = runs[len(runs) // 2]
            held = heap + backing + module
            print("%9d numbers: %.3f s from the click to the wait (%.3f-%.3f); Node.js %.3f s "
                  "(%.3f-%.3f), the page %.2f x Node; input %.3f MB, output %.3f MB; "
                  "JS heap %.1f MB + backing stores %.1f MB + module memory %.1f MB = %.1f MB, "
                  "%.2f x (input + output)"
                  % (count, seconds, runs[0][0], runs[-1][0], node[len(node) // 2], node[0],
                     node[-1], seconds / node[len(node) // 2], inp / 1e6, out / 1e6, heap / 1e6,
                     backing / 1e6, module / 1e6, held / 1e6, held / (inp + out)))
        print("steps on a list of %d elements of one's own, from the click to the step view:" % len(STEPPED))
        for name in ("morvu_9", "morvu_3", "morvu_10", "morvu_7", "morvu_5"):
            runs = sorted(one_stepping(page, name) for _ in range(rounds))
            seconds, steps = runs[len(runs) // 2]
            print("  %-8s %5d steps in %.3f s (%.1f us a step)" % (name, steps, seconds, seconds / steps * 1e6))
    finally:
        page.close()


if __name__ == "__main__":
    main(sys.argv)
