#!/usr/bin/env python3
"""What a normal run of each program writes to standard output, judged one way
for every harness: the process tests, the fault injection, the packaging
checks and the cross-architecture check all call this file. Which programs
there are and what each one does come from the table the build writes
(morvu_programs.txt, from MORVU_PROGRAM_TABLE in the top CMakeLists.txt);
this file knows what each kind of output looks like, and is the one home of
the kinds' words: the table names them, the web build asks this file how
the page draws each (--draws), and the page's test what the drawing of an
output holds.

usage: program_output.py TABLE PROGRAM OUTPUT [--prefix] [--same-as FILE]
                         [--usage | --version-of VERSION]
       program_output.py --draws
  Exits 0 when the file OUTPUT holds what PROGRAM writes in a normal run, or
  with --prefix the beginning of it, and 1 with the reason on standard error.
  --same-as: a list that is not random must give exactly these bytes.
  --usage, --version-of: OUTPUT is instead what PROGRAM answers to a lone
  --help, or to a lone --version in a build of VERSION.
  --draws: every kind and what the page marks in the drawing of its lists,
  one "KIND MARKS" a line (MARKS: removed, inserted, or none for a list
  never printed).
The table is one program a line, in the order of COLUMNS; lines starting
with "#" are comments."""

import dataclasses
import re
import sys

COLUMNS = ("name", "waits", "output", "list", "input", "builds-list")
RANDOM_COUNT = 20
RANDOM_LOWEST, RANDOM_HIGHEST = -50, 50
VALUE = re.compile(rb"-?[1-9][0-9]*|0")
CRLF = b"\r\n"


@dataclasses.dataclass
class Program:
    name: str
    waits: bool  # makes the closing wait
    output: str  # one of OUTPUTS
    random: bool  # draws a fresh list at every run
    reads_file: bool  # reads morvu_3_inp.txt in its working directory

    @property
    def writes(self):
        return self.output != "nothing"


def read_table(path):
    """The programs of the table, by name, in the table's order."""
    programs = {}
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) != len(COLUMNS):
                raise ValueError(f"{path}: not {len(COLUMNS)} columns: {line!r}")
            name, waits, output, kind, source, _ = fields
            for value, allowed in ((waits, ("waits", "exits")), (output, OUTPUTS),
                                   (kind, ("random", "fixed")),
                                   (source, ("reads-file", "no-file"))):
                if value not in allowed:
                    raise ValueError(f"{path}: {name}: {value!r} is none of {sorted(allowed)}")
            programs[name] = Program(name, waits == "waits", output, kind == "random",
                                     source == "reads-file")
    if not programs:
        raise ValueError(f"{path}: no programs")
    return programs


def _values(line):
    """The values of a complete element line (without its line break), or None:
    each in plain decimal and followed by one blank."""
    if line and not line.endswith(b" "):
        return None
    tokens = line[:-1].split(b" ") if line else []
    if not all(VALUE.fullmatch(t) for t in tokens):
        return None
    return [int(t) for t in tokens]


def _elements(values):
    return b"".join(b"%d " % v for v in values)


def _could_begin_random_line(text):
    """Whether `text` can begin a line of the random values and its break."""
    tokens = text.split(b" ")
    done, partial = tokens[:-1], tokens[-1]
    if len(done) > RANDOM_COUNT or not all(
            VALUE.fullmatch(t) and RANDOM_LOWEST <= int(t) <= RANDOM_HIGHEST for t in done):
        return False
    if len(done) == RANDOM_COUNT:
        return partial in (b"", b"\r")
    return any((b"%d" % v).startswith(partial)
               for v in range(RANDOM_LOWEST, RANDOM_HIGHEST + 1))


@dataclasses.dataclass(frozen=True)
class Kind:
    problem: object  # (out, complete) -> what is wrong, or None
    marks: str  # what the page marks in the drawing: "removed", "inserted" or "none"
    lists: object  # out -> the lists drawn from it, before and after: [(value, mark)] each


def _random_lines(removed):
    """Two lines: the random values, then those of them but the ones at the
    positions `removed` gives."""

    def kept(values):
        gone = removed(values)
        return [v for i, v in enumerate(values) if i not in gone]

    def problem(out, complete):
        first, sep, _ = out.partition(CRLF)
        if not sep:
            if complete or not _could_begin_random_line(first):
                return "not a line of the random values"
            return None
        values = _values(first)
        if (values is None or len(values) != RANDOM_COUNT or
                not all(RANDOM_LOWEST <= v <= RANDOM_HIGHEST for v in values)):
            return f"the first line is not {RANDOM_COUNT} values in {RANDOM_LOWEST}..{RANDOM_HIGHEST}"
        full = first + CRLF + _elements(kept(values)) + CRLF
        if out == full or (not complete and full.startswith(out)):
            return None
        return f"the second line does not follow from the first: it should be {full!r}"

    def lists(out):
        first, second = [[int(t) for t in line.split()] for line in out.split(CRLF)[:2]]
        gone = removed(first)
        return ([(str(v), "removed" if i in gone else "") for i, v in enumerate(first)],
                [(str(v), "") for v in second])

    return Kind(problem, "removed", lists)


def _outside_20(values):
    return [i for i, v in enumerate(values) if not -20 <= v <= 20]


def _last_negative(values):
    return [i for i, v in enumerate(values) if v < 0][-1:]


def _partner(value):
    """What follows a negative value: its absolute value (-2147483648 itself:
    the negation wraps)."""
    return -value if value != -2**31 else value


def _abs_after_negatives(out, complete):
    """One open line on which each negative value is followed by its absolute
    value."""
    if not complete:
        # A prefix ends in a value under way, or in one whose partner is to come.
        cut = out.rfind(b" ") + 1
        if not re.fullmatch(rb"-?([1-9][0-9]*)?|0", out[cut:]):
            return "not the beginning of a value after the last blank"
        out = out[:cut]
    values = _values(out)
    if values is None:
        return "not one open line of values, each followed by a blank"
    i = 0
    while i < len(values):
        if values[i] < 0:
            if i + 1 == len(values) and not complete:
                break
            if i + 1 == len(values) or values[i + 1] != _partner(values[i]):
                return f"{values[i]} is not followed by {_partner(values[i])}"
            i += 1
        i += 1
    return None


def _inserted_lists(out):
    """The line printed after the insertion: each value behind a negative one
    is inserted, and the list before is the line without them."""
    before, after = [], []
    values = [int(t) for t in out.split()]
    i = 0
    while i < len(values):
        before.append((str(values[i]), ""))
        after.append(before[-1])
        if values[i] < 0 and i + 1 < len(values):
            i += 1
            after.append((str(values[i]), "inserted"))
        i += 1
    return before, after


def _exactly(expected):
    def problem(out, complete):
        if out == expected or (not complete and expected.startswith(out)):
            return None
        return f"not {expected!r}"

    return Kind(problem, "none", lambda out: ([], []))


OUTPUTS = {
    "lines-within-20": _random_lines(_outside_20),
    "lines-without-last-negative": _random_lines(_last_negative),
    "open-line-abs-after-negatives": Kind(_abs_after_negatives, "inserted", _inserted_lists),
    "nothing": _exactly(b""),
    "true-line": _exactly(b"TRUE" + CRLF),
}


def problem(program, out, complete=True, same_as=None):
    """What is wrong with `out` as the standard output of a normal run of
    `program` (a Program), or None; with `complete` false, as the beginning of
    one. `same_as`: the bytes a list that is not random must give (those of
    another run, or those its input file gives)."""
    if same_as is not None and not program.random:
        found = _exactly(same_as).problem(out, complete)
    else:
        found = OUTPUTS[program.output].problem(out, complete)
    return None if found is None else f"{program.name}: {found}; it wrote {out!r}"


def drawn_lists(program, out):
    """The lists the page draws from `out`, a complete normal run's output of
    `program`: before and after the operation, each [(value, mark)], a mark
    being "removed", "inserted" or ""."""
    return OUTPUTS[program.output].lists(out)


# What a program answers to a lone --help: its name, what a run shows and how
# it ends (the words of the table, which this file does not get), that it
# takes no arguments, and how to read its manual page on Linux or Windows.
def _usage_lines(program):
    ending = b"then waits for Enter." if program.waits else b"then exits at once."
    name = program.name.encode()
    return (
        lambda line: line == b"Usage: " + name,
        lambda line: re.fullmatch(rb"[A-Z][ -~]*, " + re.escape(ending), line) is not None,
        lambda line: (line.startswith(b"It takes no arguments") and b"--help" in line and
                      b"--version" in line),
        lambda line: line in (b"Manual page: man " + name,
                              b"Manual page: " + name + b".txt, in the folder of the programs"),
    )


def answer_problem(program, out, version=None):
    """What is wrong with `out` as what `program` writes for a lone --help, or
    with `version` for a lone --version, or None."""
    if version is not None:
        expected = f"{program.name} {version}".encode() + CRLF
        found = None if out == expected else f"not {expected!r}"
    elif not out.endswith(CRLF) or b"\n" in out.replace(CRLF, b""):
        found = "not lines that each end with CR LF"
    else:
        lines = out[:-2].split(CRLF)
        checks = _usage_lines(program)
        if len(lines) != len(checks):
            found = f"not {len(checks)} lines"
        else:
            wrong = [i + 1 for i, (check, line) in enumerate(zip(checks, lines))
                     if not check(line)]
            found = f"line {wrong[0]} is not its usage's" if wrong else None
    return None if found is None else f"{program.name}: {found}; it wrote {out!r}"


def main(argv):
    args = argv[1:]
    if args == ["--draws"]:
        for kind, what in OUTPUTS.items():
            print(kind, what.marks)
        return 0
    complete = "--prefix" not in args
    args = [a for a in args if a != "--prefix"]
    usage = "--usage" in args
    args = [a for a in args if a != "--usage"]
    version = None
    if "--version-of" in args:
        at = args.index("--version-of")
        version = args[at + 1]
        del args[at:at + 2]
    same_as = None
    if "--same-as" in args:
        at = args.index("--same-as")
        with open(args[at + 1], "rb") as f:
            same_as = f.read()
        del args[at:at + 2]
    if len(args) != 3:
        print(__doc__.split("\n\n", 1)[1], file=sys.stderr)
        return 2
    table, name, output = args
    programs = read_table(table)
    if name not in programs:
        print(f"{name} is not in {table}", file=sys.stderr)
        return 2
    with open(output, "rb") as f:
        out = f.read()
    if usage or version is not None:
        found = answer_problem(programs[name], out, version)
    else:
        found = problem(programs[name], out, complete, same_as)
    if found:
        print(found, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
