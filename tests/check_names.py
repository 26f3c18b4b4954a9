#!/usr/bin/env python3
"""The prefixes of type names that .clang-tidy cannot hold, since its naming
check takes one prefix per kind of name: a class, struct, enum or alias
begins with T, an alias of a pointer with P, and a class derived from an
exception with E (and no other with E), each followed by a capital. A
GoogleTest suite keeps its own name, the process harness follows GoogleTest's
style (docs/contributing.md, "Names"), and the benchmarks' yardsticks are
programs as one would write them without the project.

usage: check_names.py SOURCE_DIR"""

import pathlib
import re
import sys

FOLDERS = ["list", "bench", "tests"] + ["morvu_%d" % n for n in (9, 3, 10, 7, 5)]
HARNESS = re.compile(r"^tests/(process\.(h|cpp)|programs_process_test\.cpp)$|_process_test\.cpp$"
                     r"|^bench/(floor_list|machine_floor|iostream_list)\.cpp$")
SUITE = re.compile(r"\b(?:TEST|TEST_F|TEST_P|TYPED_TEST)\(\s*(\w+)\s*,"
                   r"|\bINSTANTIATE_TEST_SUITE_P\(\s*\w*\s*,\s*(\w+)\s*,")

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')
CLASS = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?"
                   r"(:[^{;]*)?\{")
ENUM = re.compile(r"\benum\s+(?:class|struct)?\s*([A-Za-z_]\w*)\s*[:{]")
ALIAS = re.compile(r"\busing\s+([A-Za-z_]\w*)\s*=\s*([^;]*);")
TEMPLATE_PARAMETER = re.compile(r"\b(?:class|typename)\s+([A-Za-z_]\w*)\s*[,>=]")
TEMPLATE = re.compile(r"\btemplate\s*<([^<>]*(?:<[^<>]*>[^<>]*)*)>")
FIXTURE = re.compile(r"\btesting::(Test|TestWithParam|WithParamInterface)\b|\b[A-Z]\w*Test\b")
EXCEPTION = re.compile(r"\bstd::exception\b|\bE[A-Z]\w*")


def code_of(text):
    return STRING.sub('""', COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text))


def faults_in(relative, code):
    def at(match):
        return "%s:%d" % (relative, code.count("\n", 0, match.start()) + 1)

    faults = []
    suites = {m.group(1) or m.group(2) for m in SUITE.finditer(code)}
    for match in CLASS.finditer(code):
        name, bases = match.group(1), match.group(2) or ""
        if FIXTURE.search(bases) or name in suites:
            continue
        if EXCEPTION.search(bases):
            if not re.match(r"E[A-Z]", name):
                faults.append(f"{at(match)}: the exception class {name} does not begin with E")
        elif not re.match(r"T[A-Z]", name):
            faults.append(f"{at(match)}: the type {name} does not begin with T")
    for match in ENUM.finditer(code):
        if not re.match(r"T[A-Z]", match.group(1)):
            faults.append(f"{at(match)}: the enum {match.group(1)} does not begin with T")
    for match in ALIAS.finditer(code):
        name, aliased = match.group(1), match.group(2).strip()
        if name in suites:
            continue
        prefix = "P" if aliased.endswith("*") else "T"
        if not re.match(prefix + "[A-Z]", name):
            kind = "pointer alias" if prefix == "P" else "alias"
            faults.append(f"{at(match)}: the {kind} {name} does not begin with {prefix}")
    for template in TEMPLATE.finditer(code):
        for match in TEMPLATE_PARAMETER.finditer(template.group(1) + ">"):
            if not re.match(r"T[A-Z]", match.group(1)):
                faults.append(f"{at(template)}: the type parameter {match.group(1)} "
                              "does not begin with T")
    return faults


def main():
    source_dir = pathlib.Path(sys.argv[1])
    faults = []
    for folder in FOLDERS:
        for path in sorted((source_dir / folder).rglob("*")):
            relative = path.relative_to(source_dir).as_posix()
            if path.suffix not in (".h", ".cpp") or HARNESS.search(relative):
                continue
            faults += faults_in(relative, code_of(path.read_text(encoding="utf-8")))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
