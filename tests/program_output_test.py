#!/usr/bin/env python3
"""The output checker judged on outputs known to be right or wrong: every
harness trusts it, so a checker that lets anything pass must fail here.

usage: program_output_test.py --table morvu_programs.txt [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import unittest

# What it imports lies in the source tree, which gets no bytecode (python3 -B).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_output  # noqa: E402

TABLE = None
CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "program_output.py")

# A first line of random values that takes every branch of the two filters:
# both ends of the range, both sides of -20..20, and -7 as the last negative.
FIRST = b"-50 50 -21 21 -20 20 0 7 -3 33 -44 12 19 -19 1 -1 45 -7 2 30 \r\n"
WITHIN_20 = b"-20 20 0 7 -3 12 19 -19 1 -1 -7 2 \r\n"
WITHOUT_LAST_NEGATIVE = b"-50 50 -21 21 -20 20 0 7 -3 33 -44 12 19 -19 1 -1 45 2 30 \r\n"
# No negative at all: nothing is removed. The last negative twice: only the
# later one goes.
NO_NEGATIVE = b"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 \r\n"
TWICE_FIRST = b"-5 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -5 \r\n"
TWICE_SECOND = b"-5 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 \r\n"
TWENTY_ONE = b"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 \r\n"
NINETEEN = b"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 \r\n"


def random_bad(second):
    """Outputs no program drawing 20 values may write, whatever its filter;
    `second` is the right second line after FIRST."""
    return {
        "unfiltered second line": FIRST + FIRST,
        "no second line": FIRST,
        "21 values": TWENTY_ONE + TWENTY_ONE,
        "19 values": NINETEEN + NINETEEN,
        "a value of 51": FIRST.replace(b" 50 ", b" 51 ") + second,
        "a value of -51": FIRST.replace(b"-50 ", b"-51 ") + second,
        "-0": FIRST.replace(b" 0 ", b" -0 ") + second.replace(b" 0 ", b" -0 "),
        "a leading zero": FIRST.replace(b" 7 ", b" 07 ") + second.replace(b" 7 ", b" 07 "),
        "a plus sign": FIRST.replace(b" 7 ", b" +7 ") + second.replace(b" 7 ", b" +7 "),
        "LF for CR LF": (FIRST + second).replace(b"\r\n", b"\n"),
        "no line break at the end": FIRST + second[:-2],
        "CR without LF at the end": FIRST + second[:-1],
        "two blanks": FIRST.replace(b"19 ", b"19  ") + second.replace(b"19 ", b"19  "),
        "no blank after the last value": FIRST[:-3] + b"\r\n" + second[:-3] + b"\r\n",
        "a third line": FIRST + second + second,
        "a value dropped from the second line": FIRST + second.replace(b"-19 ", b""),
        "values swapped in the second line": FIRST + second.replace(b"1 -1 ", b"-1 1 "),
        "empty": b"",
    }


def random_good(second, twice_second):
    return {"the filtered list": FIRST + second,
            "no negative": NO_NEGATIVE + NO_NEGATIVE,
            "the same negative twice": TWICE_FIRST + twice_second}


def random_prefixes(second):
    """Beginnings of a run, and of runs that went wrong before they stopped."""
    good = {"nothing yet": b"", "half a value": b"-5", "a sign": b"-",
            "the first line cut": FIRST[:30], "a CR": FIRST[:-1],
            "the second line cut": FIRST + second[:7], "all of it": FIRST + second}
    bad = {"51 under way": b"51", "-0 ": b"-0 ", "a value of 51": b"3 51 ",
           "21 values": TWENTY_ONE[:-2], "the second line wrong": FIRST + b"99",
           "LF for CR LF": FIRST[:-2] + b"\n"}
    return good, bad


# Each kind of output: the complete outputs that are right, those that are
# wrong, and beginnings of a run that are right and wrong.
CASES = {
    "lines-within-20": {
        "good": random_good(WITHIN_20, TWICE_FIRST),
        "bad": dict(random_bad(WITHIN_20),
                    **{"the other filter": FIRST + WITHOUT_LAST_NEGATIVE,
                       "-21 kept": FIRST + b"-21 " + WITHIN_20}),
        "prefix": random_prefixes(WITHIN_20),
    },
    "lines-without-last-negative": {
        "good": random_good(WITHOUT_LAST_NEGATIVE, TWICE_SECOND),
        "bad": dict(random_bad(WITHOUT_LAST_NEGATIVE),
                    **{"the other filter": FIRST + WITHIN_20,
                       "the first negative removed": FIRST + FIRST.replace(b"-50 ", b""),
                       "every negative removed": FIRST + b"50 21 20 0 7 33 12 19 1 45 2 30 \r\n",
                       "both of a twice negative removed":
                           TWICE_FIRST + TWICE_FIRST.replace(b"-5 ", b""),
                       "the first of a twice negative removed":
                           TWICE_FIRST + TWICE_FIRST.replace(b"-5 1 ", b"1 ")}),
        "prefix": random_prefixes(WITHOUT_LAST_NEGATIVE),
    },
    "open-line-abs-after-negatives": {
        "good": {"an empty list": b"", "no negative": b"0 1 2 ",
                 "negatives followed by their absolute values": b"1 -2 2 3 -40 40 -40 40 ",
                 "the lowest value by itself twice": b"-2147483648 -2147483648 5 ",
                 "the highest value": b"2147483647 -2147483647 2147483647 "},
        "bad": {"a negative alone": b"1 -2 3 ", "a negative last and alone": b"1 -2 ",
                "a negative followed by itself": b"-2 -2 ",
                "the lowest value followed by its wrapped-away absolute":
                    b"-2147483648 2147483648 ",
                "-0": b"-0 0 ", "a leading zero": b"01 ",
                "a closed line": b"1 -2 2 \r\n", "no blank after the last value": b"1 -2 2",
                "two blanks": b"1  2 ", "a letter": b"1 x ", "a bare blank": b" "},
        "prefix": ({"nothing yet": b"", "a negative whose partner is to come": b"1 -2 ",
                    "a partner under way": b"-2 2", "a value under way": b"-21"},
                   {"a negative alone": b"-2 3 ", "a line break": b"1 \r\n",
                    "-0 ": b"-0 "}),
    },
    "nothing": {
        "good": {"nothing": b""},
        "bad": {"a line break": b"\r\n", "a blank": b" ", "a word": b"TRUE\r\n"},
        "prefix": ({"nothing": b""}, {"a byte": b"\n"}),
    },
    "true-line": {
        "good": {"TRUE": b"TRUE\r\n"},
        "bad": {"no line break": b"TRUE", "a cut TRUE": b"TRU\r\n", "cut short": b"TR",
                "LF for CR LF": b"TRUE\n", "lower case": b"true\r\n",
                "twice": b"TRUE\r\nTRUE\r\n", "empty": b"", "FALSE": b"FALSE\r\n"},
        "prefix": ({"nothing yet": b"", "a cut TRUE": b"TRU", "a CR": b"TRUE\r"},
                   {"FALSE": b"F", "LF for CR LF": b"TRUE\n"}),
    },
}


def programs_of_kind(kind):
    return [p for p in program_output.read_table(TABLE).values() if p.output == kind]


class EveryKind(unittest.TestCase):
    def test_every_kind_in_the_table_has_cases(self):
        kinds = {p.output for p in program_output.read_table(TABLE).values()}
        self.assertEqual(sorted(kinds - CASES.keys()), [])

    def test_every_kind_the_checker_knows_has_cases(self):
        self.assertEqual(sorted(program_output.OUTPUTS.keys() - CASES.keys()), [])


class Judged(unittest.TestCase):
    """Each case against each program of its kind, as the whole output and,
    for the prefix cases, as the beginning of one."""

    def judge(self, name, expect_good, complete):
        for kind, cases in CASES.items():
            table = {True: cases["good"], False: cases["bad"]}
            if not complete:
                table = dict(zip((True, False), cases["prefix"]))
            for program in programs_of_kind(kind):
                for case, out in table[expect_good].items():
                    with self.subTest(program=program.name, case=case):
                        found = program_output.problem(program, out, complete)
                        if expect_good:
                            self.assertIsNone(found, f"{name}: {out!r}")
                        else:
                            self.assertIsNotNone(found, f"{name}: {out!r} passed")

    def test_good_outputs_pass(self):
        self.judge("good", True, complete=True)

    def test_bad_outputs_are_rejected(self):
        self.judge("bad", False, complete=True)

    def test_good_beginnings_pass(self):
        self.judge("good beginning", True, complete=False)

    def test_bad_beginnings_are_rejected(self):
        self.judge("bad beginning", False, complete=False)

    def test_a_good_complete_output_is_a_good_beginning(self):
        for kind, cases in CASES.items():
            for program in programs_of_kind(kind):
                for case, out in cases["good"].items():
                    with self.subTest(program=program.name, case=case):
                        self.assertIsNone(program_output.problem(program, out, complete=False))


class FixedList(unittest.TestCase):
    """A list that is not random must give the bytes of the run it is
    compared with, though other bytes would be a right output of its kind."""

    def test_other_bytes_of_the_right_kind_are_rejected(self):
        for program in program_output.read_table(TABLE).values():
            if program.random:
                continue
            good = CASES[program.output]["good"]
            expected = next(iter(good.values()))
            with self.subTest(program=program.name):
                self.assertIsNone(program_output.problem(program, expected, same_as=expected))
                self.assertIsNotNone(
                    program_output.problem(program, expected + b"1 ", same_as=expected))
                self.assertIsNone(
                    program_output.problem(program, expected[:1], False, same_as=expected))


class Answers(unittest.TestCase):
    """What each program answers to a lone --help or --version."""

    @staticmethod
    def usage(program, manual=None):
        ending = "then waits for Enter" if program.waits else "then exits at once"
        return (f"Usage: {program.name}\r\nPrints a list, {ending}.\r\n"
                "It takes no arguments and ignores them, but for --help or --version alone.\r\n"
                f"Manual page: {manual or 'man ' + program.name}\r\n").encode()

    def test_usage(self):
        for program in program_output.read_table(TABLE).values():
            ending, other = (b"waits for Enter", b"exits at once")[::1 if program.waits else -1]
            good = self.usage(program)
            windows = self.usage(program, f"{program.name}.txt, in the folder of the programs")
            bad = {"another program's name": good.replace(b"Usage: " + program.name.encode(),
                                                          b"Usage: morvu_0"),
                   "the other ending": good.replace(ending, other),
                   "no full stop": good.replace(b".\r\nIt", b"\r\nIt"),
                   "no line on the arguments": good.replace(b"It takes no", b"It takes"),
                   "another page": good.replace(b"man ", b"man morvu_0 "),
                   "LF for CR LF": good.replace(b"\r\n", b"\n"),
                   "no line break at the end": good[:-2],
                   "a line more": good + b"\r\n", "empty": b""}
            with self.subTest(program=program.name):
                self.assertIsNone(program_output.answer_problem(program, good))
                self.assertIsNone(program_output.answer_problem(program, windows))
            for case, out in bad.items():
                with self.subTest(program=program.name, case=case):
                    self.assertIsNotNone(program_output.answer_problem(program, out))

    def test_version(self):
        for program in program_output.read_table(TABLE).values():
            good = f"{program.name} 1.2.3\r\n".encode()
            with self.subTest(program=program.name):
                self.assertIsNone(program_output.answer_problem(program, good, "1.2.3"))
                for out in (b"", good[:-2], good.replace(b"\r", b""),
                            good.replace(b"1.2.3", b"1.2.4"), good + good):
                    self.assertIsNotNone(program_output.answer_problem(program, out, "1.2.3"))
                self.assertIsNotNone(program_output.answer_problem(program, good))


class CommandLine(unittest.TestCase):
    """The harnesses written in shell call the checker as a command: its exit
    status is their verdict."""

    def run_checker(self, program, out, *options):
        with tempfile.NamedTemporaryFile() as f:
            f.write(out)
            f.flush()
            return subprocess.run([sys.executable, CHECKER, TABLE, program, f.name, *options],
                                  capture_output=True, check=False)

    def test_exit_status(self):
        kind = "lines-within-20"
        program = programs_of_kind(kind)[0].name
        cases = (("good", FIRST + WITHIN_20, (), 0),
                 ("unfiltered", FIRST + FIRST, (), 1),
                 ("good beginning", FIRST[:10], ("--prefix",), 0),
                 ("bad beginning", b"51", ("--prefix",), 1),
                 ("version", f"{program} 1.0\r\n".encode(), ("--version-of", "1.0"), 0),
                 ("another version", f"{program} 1.0\r\n".encode(), ("--version-of", "2.0"), 1),
                 ("a run for the usage", FIRST + WITHIN_20, ("--usage",), 1))
        for case, out, options, status in cases:
            with self.subTest(case=case):
                result = self.run_checker(program, out, *options)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(bool(result.stderr), status != 0)

    def test_a_program_not_in_the_table_is_a_usage_error(self):
        self.assertEqual(self.run_checker("morvu_0", b"").returncode, 2)


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) < 2 or args[0] != "--table":
        print(__doc__.split("\n\n", 1)[1], file=sys.stderr)
        sys.exit(2)
    TABLE = args[1]
    unittest.main(argv=[sys.argv[0]] + args[2:])
