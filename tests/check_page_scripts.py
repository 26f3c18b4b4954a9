#!/usr/bin/env python3
"""The page's scripts stay small enough to read by concern: no script of web/
or web/lab/ (the lab's view) over MOST_LINES lines, and no function in one
over MOST_FUNCTION lines. A file's wrapping function does not count, nor
does a function the page turns into a script of its own (NAME.toString(),
the worker's side): the functions inside it do.

usage: check_page_scripts.py SOURCE_DIR
       check_page_scripts.py --self-test"""

import pathlib
import re
import sys

MOST_LINES = 400
MOST_FUNCTION = 80

# What the scan steps over whole: comments, strings, and a regular
# expression's literal where an operand can start.
SKIPPED = re.compile(r"""//[^\n]*|/\*.*?\*/|'(?:\\.|[^'\\\n])*'|"(?:\\.|[^"\\\n])*"|`(?:\\.|[^`\\])*`""",
                     re.DOTALL)
REGEX = re.compile(r"""([(,=:\[!&|?{};]\s*|\breturn\s+)/(?:\\.|\[(?:\\.|[^\]\\])*\]|[^/\\\n\[])+/[a-z]*""")
TOKEN = re.compile(r"\bfunction\b\s*(\w*)|[{}]")
NAMED = re.compile(r"(\w+)\s*[:=]\s*$")


def blanked(text):
    """The text with what the scan steps over replaced by blanks, its lines kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    text = SKIPPED.sub(blank, text)
    return REGEX.sub(lambda m: m.group(1) + blank(re.match(r".*", m.group(0)[len(m.group(1)):])), text)


def functions(text):
    """Every function: (name, first line, last line, depth), depth 0 for one
    that no other function holds."""
    code = blanked(text)
    found, stack, pending = [], [], None
    for match in TOKEN.finditer(code):
        line = code.count("\n", 0, match.start()) + 1
        if match.group(0).startswith("function"):
            name = match.group(1)
            if not name:
                before = NAMED.search(code[:match.start()])
                name = before.group(1) if before else "(anonymous)"
            pending = (name, line)
        elif match.group(0) == "{":
            stack.append(pending)
            pending = None
        elif stack:
            opened = stack.pop()
            if opened:
                depth = sum(1 for s in stack if s)
                found.append((opened[0], opened[1], line, depth))
    return found


def faults_in(name, text):
    faults = []
    lines = text.count("\n") + (not text.endswith("\n"))
    if lines > MOST_LINES:
        faults.append("%s: %d lines, over %d" % (name, lines, MOST_LINES))
    scripts = set(re.findall(r"\b(\w+)\.toString\(\)", text))
    for function, first, last, depth in functions(text):
        length = last - first + 1
        if depth > 0 and function not in scripts and length > MOST_FUNCTION:
            faults.append("%s:%d: %s is %d lines, over %d" % (name, first, function, length,
                                                              MOST_FUNCTION))
    return faults


def self_test():
    """The check on planted scripts: each must be found at fault, or not."""
    body = "  x();\n"
    cases = [
        ("a function of 81 lines", "(function () {\n function f() {\n%s }\n})();\n" % (body * 79), 1),
        ("a function of 80 lines", "(function () {\n function f() {\n%s }\n})();\n" % (body * 78), 0),
        ("a long wrapper", "(function () {\n%s})();\n" % (body * 300), 0),
        ("a file of 401 lines", "var a;\n" * 401, 1),
        ("a file of 400 lines", "var a;\n" * 400, 0),
        ("a long script function", "(function () {\n function w() {\n%s }\n w.toString();\n})();\n"
         % (body * 90), 0),
        ("a long function in a script function",
         "(function () {\n function w() {\n  function g() {\n%s  }\n }\n w.toString();\n})();\n"
         % (body * 90), 1),
        # A brace read in any of these would close f early, and g would
        # seem the file's wrapper.
        ("braces in strings, comments and patterns",
         "(function () {\n function f() {\n  var s = '}', t = \"}\", u = `}`, v = /}[}]/g;\n"
         "  // }\n  /* } */\n }\n function g() {\n%s }\n})();\n" % (body * 90), 1),
    ]
    wrong = []
    for what, text, expected in cases:
        found = faults_in(what, text)
        if len(found) != expected:
            wrong.append("%s: %d faults, not %d: %s" % (what, len(found), expected, found))
    return wrong


def main(argv):
    if argv[1:] == ["--self-test"]:
        wrong = self_test()
    elif len(argv) == 2:
        wrong = []
        for folder in ("web", "web/lab"):
            for path in sorted(pathlib.Path(argv[1], folder).glob("*.js")):
                wrong += faults_in(folder + "/" + path.name, path.read_text(encoding="utf-8"))
    else:
        print(__doc__.split("\n\n", 1)[1], file=sys.stderr)
        return 2
    for fault in wrong:
        print(fault, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
