#!/usr/bin/env python3
"""Writes the lab's sources as a script: the files the page's compiler sees.

lab_sources.py ROOT OUT.js PROGRAM=OPERATION.cpp...

The project's own node record, operation files and their headers, and the
web modules' list entry, each as it is in ROOT; the lab's heap header in
place of the program's (web/lab/node_heap.h). Defines morvuLabSources = {files: {path: text},
programs: {name: {operation: path}}}.

lab_sources.py --link IN.html OUT.html

Writes the site's front page with a way to the lab behind its header, for the
lab's copy of the site.

lab_sources.py --page LAB.html SITE.html OUT.html

Writes the lab's page with the site's step view (its section "stepping")
where LAB.html has its mark, so that the two show steps in one view.
"""
import json
import os
import sys


LINK = ('<nav id="lab-link"><p><a href="lab/index.html">Write it yourself</a>: an exercise\'s '
        'operation in C++, compiled in the page and checked against the program\'s own.</p></nav>\n')


def link(page, out):
    with open(page, encoding="utf-8") as f:
        text = f.read()
    if "</header>\n" not in text:
        sys.exit(page + ": no </header> to place the lab's link behind")
    with open(out, "w", encoding="utf-8") as f:
        f.write(text.replace("</header>\n", "</header>\n" + LINK, 1))


STEP_VIEW_MARK = "<!-- the step view -->\n"


def page(lab, site, out):
    with open(site, encoding="utf-8") as f:
        text = f.read()
    start = text.find('  <section id="stepping"')
    end = text.find("</section>\n", start)
    if start < 0 or end < 0:
        sys.exit(site + ": no step view (section stepping) to take")
    with open(lab, encoding="utf-8") as f:
        mine = f.read()
    if STEP_VIEW_MARK not in mine:
        sys.exit(lab + ": no mark for the step view")
    with open(out, "w", encoding="utf-8") as f:
        f.write(mine.replace(STEP_VIEW_MARK, text[start:end + len("</section>\n")], 1))


def main():
    if sys.argv[1] == "--link":
        return link(sys.argv[2], sys.argv[3])
    if sys.argv[1] == "--page":
        return page(sys.argv[2], sys.argv[3], sys.argv[4])
    root, out, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]
    files = {}

    def take(path, where=None):
        with open(os.path.join(root, where or path), encoding="utf-8") as f:
            files[path] = f.read()

    take("list/nodes/node.h")
    take("list/nodes/node_heap.h", "web/lab/node_heap.h")
    take("web/own_list.cpp")
    take("web/lab/lab_heap.cpp")
    take("web/step_calls.h")
    programs = {}
    for pair in pairs:
        name, operation = pair.split("=", 1)
        take(operation)
        take(operation[: -len(".cpp")] + ".h")
        programs[name] = {"operation": operation}
    with open(out, "w", encoding="utf-8") as f:
        f.write("// The lab's sources, written by the build (web/lab/lab_sources.py).\n")
        f.write("var morvuLabSources = ")
        json.dump({"files": files, "programs": programs}, f, indent=1, sort_keys=True)
        f.write(";\nif (typeof module === 'object' && module.exports) module.exports = morvuLabSources;\n")


if __name__ == "__main__":
    main()
