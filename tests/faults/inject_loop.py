#!/usr/bin/env python3
"""Fails every system call a normal run makes, at each occurrence, with each
error it may plausibly give, and checks that every run either goes exactly as
the normal run or ends in one report of that error.

For each program and set-up of its standard streams, a normal run is traced
(`strace -k`), the program started through a symbolic link of another name. Then, for every call the program's own code made (sampled when a
call recurs many times, the first and last occurrence always kept), each errno
of the call's table is injected once at that occurrence, and also from that
occurrence on. Every run must either

- end as the normal run did: the same status, standard error and output
  (for morvu_9 and morvu_10, whose lists are random, an output of the same
  shape) and, standard input a file, the file offset just behind the first
  line; or
- end with status 1, one well-formed failure report that names the program
  and whose message is the one README.md's error-code table gives for the
  injected errno, and standard output a prefix of the normal output.

usage: inject_loop.py --bin DIR --table morvu_programs.txt --readme README.md
                      --example morvu_3_inp.txt [--full] [--programs NAME...] [--jobs N]
"""

import argparse
import concurrent.futures
import dataclasses
import os
import random
import re
import sys
import tempfile
import time

# What it imports lies in the source tree, which gets no bytecode (python3 -B).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runs  # noqa: E402

# Plausible errors per call. A call of the programs' own code missing here fails
# the loop, so a new call cannot go untested.
ERRNOS = {
    "read": ["EINTR", "EAGAIN", "EIO", "EISDIR", "EINVAL", "EBADF"],
    "write": ["EINTR", "EAGAIN", "EIO", "ENOSPC", "EDQUOT", "EFBIG", "EPIPE", "EBADF",
              "EINVAL", "EPERM"],
    "openat": ["EINTR", "ENOENT", "ENOTDIR", "ENAMETOOLONG", "ELOOP", "EMFILE", "ENFILE",
               "EACCES", "EPERM", "EISDIR", "ENOMEM", "EIO", "EOVERFLOW", "ENXIO", "ETXTBSY"],
    "close": ["EINTR", "EIO", "ENOSPC", "EDQUOT", "EBADF"],
    "lseek": ["ESPIPE", "EINVAL", "EOVERFLOW", "EBADF", "ENXIO", "EINTR"],
    "newfstatat": ["EIO", "ENOMEM", "EOVERFLOW", "EACCES", "EINTR", "EBADF"],
    "fstat": ["EIO", "ENOMEM", "EOVERFLOW", "EACCES", "EINTR", "EBADF"],
    "statx": ["EIO", "ENOMEM", "EOVERFLOW", "EACCES", "EINTR", "EBADF"],
    "fcntl": ["EBADF", "EINVAL", "EINTR"],
    "ioctl": ["ENOTTY", "EIO", "EINVAL", "EBADF"],
    "mmap": ["ENOMEM", "EAGAIN"],
    "munmap": ["EINVAL", "ENOMEM"],
    "mremap": ["ENOMEM", "EAGAIN"],
    "brk": ["ENOMEM"],
    "rt_sigaction": ["EINVAL", "EFAULT"],
    "readlink": ["ENOENT", "EACCES", "ENAMETOOLONG", "ELOOP", "EIO", "ENOMEM", "ENOTDIR"],
}
MEMORY = {"mmap", "mremap", "brk"}
KIND_QUERIES = {"newfstatat", "fstat", "statx", "fcntl", "ioctl"}
# A failed read, write, open or close is never passed over; an interrupted one
# is retried (a close interrupted by a signal has released its descriptor: done).
NEVER_PASSED_OVER = {"read", "write", "openat", "close"}
RETRY_EINTR = {"read", "write", "openat"}
# A read or write of a descriptor that is not ready (a non-blocking one) waits
# until it is and is made again.
RETRY_EAGAIN = {"read", "write"}


def exemption(call, started):
    """Why a call of a normal run is not failed, or None."""
    if not started:
        return "the C library's start-up before main"
    if "main" not in call.frames:
        return "the process's exit after main"
    if call.name == "write" and call.fd == 2:
        return "the report's own two writes to standard error: their outcome is not examined"
    if call.name == "futex" and "FUTEX_WAKE" in call.text:
        return "a futex wake failing: the kernel never fails a wake of a valid word"
    return None


def onwards_exemption(call, errno_name):
    """Why a call is not failed from an occurrence on, every time after, or None."""
    if errno_name == "EINTR" and call.name in RETRY_EINTR:
        return "EINTR on every call from some point on: retried forever, correctly"
    if errno_name == "EAGAIN" and call.name in RETRY_EAGAIN:
        return ("EAGAIN on every call from some point on: the descriptor polls ready and the "
                "call is made again, forever, correctly")
    if call.name == "write":
        return ("every write from some point on: the report's own writes to standard "
                "error would fail too")
    return None


@dataclasses.dataclass
class Expectation:
    normal: bool  # the run may go as the normal run did
    messages: set  # the reports it may end with instead


def expect_one(table, call, errno_name):
    mapped = table.message(errno_name)
    if call.name in MEMORY:
        return Expectation(True, {runs.OUT_OF_MEMORY})
    if errno_name == "EINTR" and call.name in NEVER_PASSED_OVER:
        return Expectation(True, set())
    if errno_name == "EAGAIN" and call.name in RETRY_EAGAIN:
        return Expectation(True, set())
    if call.name in NEVER_PASSED_OVER:
        return Expectation(False, {mapped})
    if call.name == "readlink":
        # Only the report reads the executable's name: it must come out the same.
        return Expectation(True, set())
    if call.name in KIND_QUERIES and call.fd == 0 and errno_name == "EBADF":
        return Expectation(True, {table.input_closed})
    if call.name in KIND_QUERIES and call.fd == 1:
        # Standard output whose kind cannot be told counts as not open.
        return Expectation(True, {table.output_closed})
    return Expectation(True, {mapped})


def expect(table, calls, injection):
    """Every call failed from an occurrence on may lead to its own report."""
    if not injection.onwards:
        return expect_one(table, injection.call, injection.errno_name)
    hit = [c for c in calls if c.name == injection.call.name and
           c.occurrence >= injection.call.occurrence]
    each = [expect_one(table, c, injection.errno_name) for c in hit]
    return Expectation(all(e.normal for e in each), set().union(*(e.messages for e in each)))


# --- Cases ---------------------------------------------------------------------


@dataclasses.dataclass
class Case:
    program: str  # its name
    setup: str
    input_name: str | None  # morvu_3's input file, a name of make_inputs


def make_inputs(root, example):
    """The input files of morvu_3, one directory each."""
    rng = random.Random(3)
    numbers = []
    size = 0
    while size < 1_400_000:
        digits = rng.randrange(1, 11)
        magnitude = rng.randrange(10 ** (digits - 1), min(10 ** digits, 2 ** 31))
        n = ("-" if rng.random() < 0.5 else "") + str(magnitude)
        numbers.append(n)
        size += len(n) + 1
    with open(example, "rb") as f:
        small = f.read()
    contents = {
        "small": small,
        "large": (" ".join(numbers) + "\n").encode(),
        "invalid": b"5 12.5\n",
        "missing": None,
    }
    dirs = {}
    for name, content in contents.items():
        dirs[name] = os.path.join(root, name)
        os.mkdir(dirs[name])
        if content is not None:
            with open(os.path.join(dirs[name], "morvu_3_inp.txt"), "wb") as f:
                f.write(content)
    return dirs


def cases(programs):
    for program in programs:
        if program != "morvu_3":
            for setup in runs.SETUPS:
                yield Case(program, setup, None)
            continue
        for input_name in ("small", "large", "invalid", "missing"):
            for setup in runs.SETUPS:
                # The large output reaches a terminal element by element, some
                # 300,000 writes a run; the small file covers the terminal.
                if input_name != "large" or setup != "terminal":
                    yield Case(program, setup, input_name)


def sample(occurrences, full, keep=24):
    if full or len(occurrences) <= keep:
        return occurrences
    picked = {occurrences[round(i * (len(occurrences) - 1) / (keep - 1))] for i in range(keep)}
    return sorted(picked)


@dataclasses.dataclass
class Injection:
    call: runs.Call
    errno_name: str
    onwards: bool


def plan(calls, full):
    """The injections for one normal run's calls, the exempt calls with their
    reasons, and the calls that have no table of errors."""
    injections = []
    exempt = {}
    unknown = set()
    started = False
    own = {}
    for call in calls:
        started = started or "main" in call.frames
        reason = exemption(call, started)
        if reason:
            exempt.setdefault(reason, set()).add(call.name)
            continue
        if call.name not in ERRNOS:
            unknown.add(call.name)
            continue
        own.setdefault(call.name, []).append(call)
    for name, recurring in own.items():
        chosen = set(sample([c.occurrence for c in recurring], full))
        for call in recurring:
            if call.occurrence not in chosen:
                continue
            for errno_name in ERRNOS[name]:
                injections.append(Injection(call, errno_name, False))
                reason = onwards_exemption(call, errno_name)
                if reason:
                    exempt.setdefault(reason, set()).add(name)
                else:
                    injections.append(Injection(call, errno_name, True))
    return injections, exempt, unknown


def judge(table, program, normal, calls, injection, outcome, injected):
    """What is wrong with `outcome`, or None."""
    exp = expect(table, calls, injection)
    if outcome.status is None:
        return "still running after the time limit"
    is_normal = (outcome.status == normal.status and outcome.err == normal.err and
                 outcome.offset == normal.offset and
                 runs.output_ok(program, normal.out, outcome.out, normal.status == 0))
    if not injected:
        if runs.PROGRAMS[program].random and is_normal:
            return None  # this random list took fewer calls
        return "the fault was never injected: the run's calls differ from the normal run's"
    if is_normal:
        if exp.normal:
            return None
        report = runs.parse_report(normal.err)
        if report is not None and report.message in exp.messages:
            return None  # the normal run already fails with this message
        return "went on as if nothing had failed"
    if outcome.status == 0:
        if outcome.offset != normal.offset:
            return (f"status 0, but standard input left at offset {outcome.offset}, "
                    f"not {normal.offset}")
        return f"status 0, but output {outcome.out!r} and report {outcome.err!r}"
    if outcome.status != 1:
        return f"status {outcome.status}"
    report = runs.parse_report(outcome.err)
    if report is None:
        return f"status 1, but standard error is not one report: {outcome.err!r}"
    problems = []
    if report.module != program:
        problems.append(f"module {report.module!r}")
    usual = runs.parse_report(normal.err)
    if usual and (report.class_name, report.message) == (usual.class_name, usual.message):
        pass  # the normal run's failure, with some other fault
    elif report.message not in exp.messages:
        if exp.messages:
            wanted = " or ".join(repr(m) for m in sorted(exp.messages))
            problems.append(f"message {report.message!r}, not {wanted}" +
                            (" nor the normal run" if exp.normal else ""))
        else:
            problems.append(f"report {report.message!r} where the run must go on")
    if (report.class_name == "EOutOfMemory") != (report.message == runs.OUT_OF_MEMORY):
        problems.append(f"class {report.class_name} for {report.message!r}")
    if not runs.output_ok(program, normal.out, outcome.out, complete=False):
        problems.append(f"output {outcome.out!r} is no prefix of the normal output")
    # A failed write of standard output is never made again, not even by the
    # delivery of held output before the report: standard output holds exactly
    # what the writes before it took (for a random list, when there were none).
    call = injection.call
    if call.name == "write" and call.fd == 1 and not injection.onwards and outcome.out is not None:
        taken = written_before(calls, call)
        if (taken == 0 or not runs.PROGRAMS[program].random) and len(outcome.out) != taken:
            problems.append(f"output of {len(outcome.out)} bytes after a failed write, where the "
                            f"writes before it took {taken}")
    return "; ".join(problems) or None


def written_before(calls, call):
    """The bytes the normal run's writes to the descriptor of `call` took before it."""
    total = 0
    for earlier in calls:
        if earlier.name == call.name and earlier.fd == call.fd and \
                earlier.occurrence < call.occurrence:
            taken = re.search(r"= (\d+)$", earlier.text)
            total += int(taken.group(1)) if taken else 0
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the directory of the programs")
    parser.add_argument("--table", required=True,
                        help="the build's table of the programs, morvu_programs.txt")
    parser.add_argument("--readme", required=True)
    parser.add_argument("--example", required=True, help="morvu_3's example input file")
    parser.add_argument("--programs", nargs="+", help="of the table; all by default")
    parser.add_argument("--full", action="store_true",
                        help="every occurrence of every call, not a sample of long runs")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(),
                        help="traced runs at a time; every core by default")
    args = parser.parse_args()
    runs.load_programs(args.table)
    args.programs = args.programs or list(runs.PROGRAMS)

    if os.environ.get("MORVU_TEST_EMULATOR"):
        print("skipped: strace cannot trace the programs' own calls under an emulator")
        return 77
    bin_dir = os.path.abspath(os.environ.get("MORVU_TEST_BIN_DIR") or args.bin)
    with open(args.readme) as f:
        table = runs.ErrorTable(f.read())
    start = time.monotonic()

    with tempfile.TemporaryDirectory() as root, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        dirs = make_inputs(root, args.example)
        all_cases = list(cases(args.programs))
        # Started through a link of another name, which a report must not take
        # for the program's when the kernel cannot tell the executable.
        links = os.path.join(root, "links")
        os.mkdir(links)
        for name in args.programs:
            os.symlink(os.path.join(bin_dir, name), os.path.join(links, "alias_" + name))

        def start_path(case):
            return os.path.join(links, "alias_" + case.program)

        def baseline(case):
            program = start_path(case)
            cwd = dirs[case.input_name] if case.input_name else root
            return runs.trace(program, case.setup, cwd)

        traced = list(pool.map(baseline, all_cases))
        failures = []
        jobs = []
        exempt_calls = {}
        for case, (normal, calls) in zip(all_cases, traced):
            label = case.program + " " + case.setup + (
                f" ({case.input_name} input file)" if case.input_name else "")
            if normal.status not in (0, 1):
                failures.append(f"{label}: the normal run ended with status {normal.status}")
                continue
            if (normal.status == 0 and runs.SETUPS[case.setup][0] == "file" and
                    normal.offset != (runs.BEHIND_FIRST_LINE if runs.PROGRAMS[case.program].waits
                                      else 0)):
                failures.append(f"{label}: the normal run left standard input at "
                                f"offset {normal.offset}")
            injections, exempt, unknown = plan(calls, args.full)
            if not injections:
                failures.append(f"{label}: no call of the program's own traced")
            for name in sorted(unknown):
                failures.append(f"{label}: no table of errors for {name}; add one to ERRNOS")
            program = start_path(case)
            cwd = dirs[case.input_name] if case.input_name else root
            for injection in injections:
                future = pool.submit(runs.inject, program, case.setup, cwd, injection.call.name,
                                     injection.errno_name, injection.call.occurrence,
                                     injection.onwards)
                jobs.append((label, case, normal, calls, injection, future))
            for reason, names in exempt.items():
                exempt_calls.setdefault(reason, set()).update(names)
            report = runs.parse_report(normal.err)
            ending = f"fails with {report.message!r}" if report else f"status {normal.status}"
            print(f"{label}: normal run {ending}; {len(injections)} runs")

        for label, case, normal, calls, injection, future in jobs:
            problem = judge(table, case.program, normal, calls, injection, *future.result())
            if problem:
                call = injection.call
                when = f"{call.occurrence}{'+' if injection.onwards else ''}"
                failures.append(f"{label}: {injection.errno_name} on {call.name} #{when} "
                                f"[{call.text[:70]}]: {problem}")

    elapsed = time.monotonic() - start
    print("not failed:")
    for reason, names in sorted(exempt_calls.items()):
        print(f"  {', '.join(sorted(names))}: {reason}")
    print(f"{len(jobs)} injected runs in {elapsed:.1f} s")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
