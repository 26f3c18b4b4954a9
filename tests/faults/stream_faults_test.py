#!/usr/bin/env python3
"""Single faults at the points where a program could lose input, report the
wrong error or name, or stop for a fault that is none, each under strace.

usage: stream_faults_test.py --bin DIR --table morvu_programs.txt --readme README.md
                             --example morvu_3_inp.txt
"""

import argparse
import os
import shutil
import sys
import tempfile
import unittest

# What it imports lies in the source tree, which gets no bytecode (python3 -B).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runs  # noqa: E402

BIN = README = EXAMPLE = None
KIND_QUERIES = ("newfstatat", "fstat", "statx")


def own_calls(calls):
    """The calls made from main on."""
    for i, call in enumerate(calls):
        if "main" in call.frames:
            return [c for c in calls[i:] if "main" in c.frames]
    return []


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(README) as f:
            cls.table = runs.ErrorTable(f.read())
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        shutil.copy(EXAMPLE, os.path.join(cls.dir, "morvu_3_inp.txt"))
        cls.waiting = [p.name for p in runs.PROGRAMS.values() if p.waits]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def program(self, name):
        return os.path.join(BIN, name)

    def normal(self, name, setup="files", cwd=None):
        outcome, calls = runs.trace(self.program(name), setup, cwd or self.dir)
        self.assertEqual(outcome.status, 0, outcome.err)
        return outcome, own_calls(calls)

    def inject(self, name, call, errno_name, setup="files", cwd=None, onwards=False):
        outcome, injected = runs.inject(self.program(name), setup, cwd or self.dir, call.name,
                                        errno_name, call.occurrence, onwards)
        self.assertTrue(injected, f"{errno_name} on {call.text} never injected")
        return outcome

    def assertReport(self, outcome, module, message):
        self.assertEqual(outcome.status, 1, outcome.err)
        report = runs.parse_report(outcome.err)
        self.assertIsNotNone(report, outcome.err)
        self.assertEqual((report.class_name, report.module, report.message),
                         ("EInOutError", module, message))

    def assertNormal(self, name, outcome, normal):
        self.assertEqual((outcome.status, outcome.err), (0, b""))
        self.assertEqual(outcome.offset, runs.BEHIND_FIRST_LINE)
        self.assertTrue(runs.output_ok(name, normal.out, outcome.out, complete=True),
                        outcome.out)


class ClosingWait(Fixture):
    """Standard input a file: the wait reads a block and seeks back behind its
    line. When that seek fails, what it read too far is gone for whatever reads
    standard input next, as in `(morvu_9; cat) < answers.txt`."""

    def test_a_failed_seek_back_is_reported_not_passed_over(self):
        for name in self.waiting:
            normal, calls = self.normal(name)
            seeks = [c for c in calls if c.name == "lseek" and c.fd == 0]
            self.assertTrue(seeks, "the wait never seeks standard input")
            seek_back = seeks[-1]
            for errno_name in ("ESPIPE", "EINVAL", "EOVERFLOW", "EIO"):
                with self.subTest(program=name, errno=errno_name):
                    outcome = self.inject(name, seek_back, errno_name)
                    self.assertNotEqual(outcome.status, 0,
                                        f"exit 0, standard input left at {outcome.offset}")
                    self.assertReport(outcome, name, self.table.message(errno_name))

    def test_no_seek_back_when_the_line_ends_the_block(self):
        # Only the probe of whether the file seeks; a seek back of nothing
        # would be one more call for nothing.
        for name in self.waiting:
            for answers, seeks in ((b"first\n", 1), (runs.ANSWERS, 2)):
                with self.subTest(program=name, answers=answers):
                    outcome, calls = runs.trace(self.program(name), "files", self.dir, answers)
                    self.assertEqual(outcome.status, 0, outcome.err)
                    self.assertEqual(outcome.offset, answers.index(b"\n") + 1)
                    made = [c.text for c in own_calls(calls) if c.name == "lseek" and c.fd == 0]
                    self.assertEqual(len(made), seeks, made)

    def test_an_unknown_kind_of_input_is_read_byte_by_byte(self):
        # Only a closed standard input is "I/O error 104"; any other failure to
        # tell what it is still leaves a descriptor that reads.
        for name in self.waiting:
            normal, calls = self.normal(name)
            query = next(c for c in calls if c.name in KIND_QUERIES and c.fd == 0)
            for errno_name in ("EIO", "ENOMEM", "EOVERFLOW", "EACCES", "EINTR"):
                with self.subTest(program=name, errno=errno_name):
                    self.assertNormal(name, self.inject(name, query, errno_name), normal)
            with self.subTest(program=name, errno="EBADF"):
                outcome = self.inject(name, query, "EBADF")
                self.assertReport(outcome, name, self.table.input_closed)


class EndOfRun(Fixture):
    """Standard output is closed at the end, a terminal or device too, and a
    failure of that close is reported: a file system or device may tell of a
    lost write only then."""

    def test_every_kind_of_standard_output_is_closed_and_checked(self):
        # A program that writes nothing never opens it.
        for name in [p.name for p in runs.PROGRAMS.values() if p.writes]:
            for setup in ("terminal", "null", "files"):
                with self.subTest(program=name, setup=setup):
                    normal, calls = self.normal(name, setup)
                    closing = [c for c in calls if c.name == "close" and c.fd == 1]
                    self.assertTrue(closing, "standard output is never closed")
                    outcome = self.inject(name, closing[-1], "EIO", setup)
                    self.assertReport(outcome, name, self.table.message("EIO"))


class NotReady(Fixture):
    """A descriptor that refuses a read or write with EAGAIN (non-blocking) is
    waited for with poll; a poll that fails is reported with its own code."""

    def test_a_failed_wait_for_readiness_is_reported(self):
        for name, call, setup in (("morvu_5", "write", "files"), ("morvu_9", "write", "pipes"),
                                  ("morvu_7", "read", "pipes")):
            for errno_name in ("ENOMEM", "EINVAL"):
                with self.subTest(program=name, call=call, errno=errno_name):
                    with tempfile.TemporaryDirectory() as tmp:
                        log = os.path.join(tmp, "trace")
                        outcome = runs.run(
                            [runs.strace_path(), "-f", "-qq", "-o", log,
                             "-e", f"trace={call},poll,ppoll",
                             "-e", f"inject={call}:error=EAGAIN:when=1",
                             "-e", f"inject=poll,ppoll:error={errno_name}:when=1",
                             self.program(name)], setup, self.dir)
                        with open(log) as f:
                            self.assertEqual(f.read().count("(INJECTED)"), 2)
                    self.assertReport(outcome, name, self.table.message(errno_name))


class InputFile(Fixture):
    """The open and close of morvu_3_inp.txt."""

    def calls(self):
        normal, calls = self.normal("morvu_3")
        opening = next(c for c in calls if c.name in ("openat", "open") and
                       "morvu_3_inp.txt" in c.text)
        fd = int(opening.text.rsplit("=", 1)[1])
        closing = next(c for c in calls if c.name == "close" and c.fd == fd)
        closing_out = next(c for c in calls if c.name == "close" and c.fd == 1)
        return normal, opening, closing, closing_out

    def test_an_interrupted_open_or_close_is_no_failure(self):
        # A close interrupted by a signal has released the descriptor already.
        normal, opening, closing, closing_out = self.calls()
        for call in (opening, closing, closing_out):
            with self.subTest(call=call.text):
                outcome = self.inject("morvu_3", call, "EINTR")
                self.assertNormal("morvu_3", outcome, normal)

    def test_a_failed_close_is_reported_before_anything_is_written(self):
        normal, opening, closing, closing_out = self.calls()
        for errno_name in ("EIO", "ENOSPC"):
            with self.subTest(errno=errno_name):
                outcome = self.inject("morvu_3", closing, errno_name)
                self.assertReport(outcome, "morvu_3", self.table.message(errno_name))
                self.assertEqual(outcome.out, b"")


class ModuleName(Fixture):
    """The report names the executable's own file, even when the kernel cannot
    tell it and the program was started through a symbolic link."""

    def test_without_proc_self_exe_a_symbolic_link_is_not_the_name(self):
        with tempfile.TemporaryDirectory() as cwd:  # no input file: morvu_3 reports
            os.symlink(self.program("morvu_3"), os.path.join(cwd, "alias3"))
            for started_as in (os.path.join(cwd, "alias3"), "./alias3"):
                outcome, calls = runs.trace(started_as, "files", cwd)
                self.assertReport(outcome, "morvu_3", self.table.message("ENOENT"))
                exe = next(c for c in own_calls(calls) if c.name == "readlink" and
                           "/proc/self/exe" in c.text)
                for errno_name in ("ENOENT", "EACCES", "ENAMETOOLONG", "EIO"):
                    with self.subTest(started_as=started_as, errno=errno_name):
                        outcome, injected = runs.inject(started_as, "files", cwd, "readlink",
                                                        errno_name, exe.occurrence)
                        self.assertTrue(injected)
                        self.assertReport(outcome, "morvu_3", self.table.message("ENOENT"))


def main():
    global BIN, README, EXAMPLE
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--example", required=True)
    args, rest = parser.parse_known_args()
    if os.environ.get("MORVU_TEST_EMULATOR"):
        print("skipped: strace cannot trace the programs' own calls under an emulator")
        return 77
    BIN = os.path.abspath(os.environ.get("MORVU_TEST_BIN_DIR") or args.bin)
    runs.load_programs(args.table)
    README, EXAMPLE = os.path.abspath(args.readme), os.path.abspath(args.example)
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
