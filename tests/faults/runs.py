"""Running the programs with their standard streams set up as a user may have
them, under strace, and judging what they did: the exit status, standard
output, the failure report and where standard input was left."""

import contextlib
import dataclasses
import errno
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import tty

# What it imports lies in the source tree, which gets no bytecode (python3 -B).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import program_output  # noqa: E402

# Standard input of the waiting programs: they must take the first line only.
ANSWERS = b"first\nsecond\n"
BEHIND_FIRST_LINE = ANSWERS.index(b"\n") + 1

# Standard input and output of each set-up.
SETUPS = {
    "files": ("file", "file"),
    "pipes": ("pipe", "pipe"),
    "terminal": ("terminal", "terminal"),
    "null": ("null", "null"),
    "full": ("file", "full"),
}

@dataclasses.dataclass
class Outcome:
    status: int | None  # None: still running at the time limit, killed
    out: bytes | None  # None: standard output was /dev/null or /dev/full
    err: bytes
    offset: int | None  # of the standard input file after the run


def strace_path():
    path = shutil.which("strace")
    if path is None:
        raise SystemExit("strace is needed (Debian package strace)")
    return path


def _drain(fd, sink):
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError as e:  # a terminal's leader reads EIO once the follower is gone
            if e.errno != errno.EIO:
                raise
            chunk = b""
        if not chunk:
            return
        sink.append(chunk)


def run(command, setup, cwd=None, timeout=20.0, answers=ANSWERS):
    """Runs `command` with the standard input and output of `setup` and
    standard error a file; returns its Outcome."""
    in_kind, out_kind = SETUPS[setup]
    with contextlib.ExitStack() as stack, tempfile.TemporaryDirectory() as tmp:

        def keep(fd):
            stack.callback(os.close, fd)
            return fd

        leader = follower = None
        if "terminal" in (in_kind, out_kind):
            leader, follower = os.openpty()
            keep(leader)
            # Raw: bytes pass both ways untranslated and unechoed.
            tty.setraw(follower)

        if in_kind == "file":
            path = os.path.join(tmp, "answers.txt")
            with open(path, "wb") as f:
                f.write(answers)
            in_fd = keep(os.open(path, os.O_RDONLY))
        elif in_kind == "pipe":
            in_fd, feed = os.pipe()
            keep(in_fd)
            os.write(feed, answers)
            os.close(feed)
        elif in_kind == "null":
            in_fd = keep(os.open("/dev/null", os.O_RDONLY))
        else:
            in_fd = follower
            os.write(leader, answers)

        out_path = None
        reader_fd = None
        if out_kind == "file":
            out_path = os.path.join(tmp, "out")
            out_fd = keep(os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600))
        elif out_kind == "pipe":
            reader_fd, out_fd = os.pipe()
            keep(reader_fd)
        elif out_kind == "null":
            out_fd = keep(os.open("/dev/null", os.O_WRONLY))
        elif out_kind == "full":
            out_fd = keep(os.open("/dev/full", os.O_WRONLY))
        else:
            out_fd = follower
            reader_fd = leader

        err_path = os.path.join(tmp, "err")
        err_fd = keep(os.open(err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600))

        proc = subprocess.Popen(command, stdin=in_fd, stdout=out_fd, stderr=err_fd, cwd=cwd,
                                start_new_session=True)
        # Only the child may hold the writing ends, so the reader sees their end.
        if out_kind == "pipe":
            os.close(out_fd)
        if follower is not None:
            os.close(follower)
        chunks = []
        drainer = None
        if reader_fd is not None:
            drainer = threading.Thread(target=_drain, args=(reader_fd, chunks))
            drainer.start()
        try:
            status = proc.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, 9)
            proc.wait()
            status = None
        if drainer is not None:
            drainer.join()
        if status is not None and status < 0:
            status = 128 - status

        if out_kind in ("pipe", "terminal"):
            out = b"".join(chunks)
        elif out_kind == "file":
            with open(out_path, "rb") as f:
                out = f.read()
        else:
            out = None
        with open(err_path, "rb") as f:
            err = f.read()
        offset = os.lseek(in_fd, 0, os.SEEK_CUR) if in_kind == "file" else None
        return Outcome(status, out, err, offset)


# --- What each program does and writes ---------------------------------------

# The build's table of the programs, by name (load_programs).
PROGRAMS = {}


def load_programs(table_path):
    PROGRAMS.clear()
    PROGRAMS.update(program_output.read_table(table_path))


def output_ok(program, normal, out, complete):
    """Whether `out` is the whole `normal` output (`complete`) or a prefix of it;
    for a random list, of an output of the same shape."""
    if out is None or normal is None:
        return True
    return program_output.problem(PROGRAMS[program], out, complete, same_as=normal) is None


# --- The failure report -----------------------------------------------------

REPORT = re.compile(rb"Exception (\w+) in module (.+?) at ([0-9A-F]{8})\.\r\n(.*)\r\n\r\n",
                    re.DOTALL)


@dataclasses.dataclass
class Report:
    class_name: str
    module: str
    address: str
    message: str  # without its final dot


def parse_report(err):
    """The one report standard error holds, or None when it holds anything
    else (nothing, two reports, a malformed one)."""
    m = REPORT.fullmatch(err)
    if m is None or b"\r\n" in m.group(4) or not m.group(4).endswith(b"."):
        return None
    return Report(m.group(1).decode(), m.group(2).decode(), m.group(3).decode(),
                  m.group(4)[:-1].decode())


# --- The README's error-code table ------------------------------------------


class ErrorTable:
    """The messages the README documents for each errno: a row
    `| code | message | cause |` lists the errno values that give it in
    backticks; the row of code `1000 + n` gives every other errno."""

    def __init__(self, readme_text):
        section = readme_text.split("### Error codes", 1)
        if len(section) < 2:
            raise ValueError("README.md has no section 'Error codes'")
        self.by_errno = {}
        self.by_code = {}
        self.offset = None
        for line in section[1].splitlines():
            line = line.strip()
            if not line.startswith("|"):
                if self.by_code:
                    break
                continue
            cells = [c.strip() for c in line.strip("|").split("|")]
            if len(cells) < 3:
                continue
            code, message, cause = cells[0], cells[1], cells[2]
            offset = re.fullmatch(r"(\d+)\s*\+\s*n", code)
            if offset:
                self.offset = int(offset.group(1))
                continue
            if not code.isdigit():
                continue
            self.by_code[int(code)] = message
            # Only a cell that is a bare list of errno names gives them all this
            # code; prose such as "closed (`EBADF`)" tells of one case.
            if not re.fullmatch(r"`E[A-Z0-9]+`(, `E[A-Z0-9]+`)*", cause):
                continue
            for name in re.findall(r"`(E[A-Z0-9]+)`", cause):
                if name in self.by_errno:
                    raise ValueError(f"README.md: {name} in two rows of the error-code table")
                self.by_errno[name] = message
        if self.offset is None or 104 not in self.by_code or 105 not in self.by_code:
            raise ValueError("README.md: the error-code table lacks 104, 105 or '1000 + n'")

    def message(self, errno_name):
        if errno_name in self.by_errno:
            return self.by_errno[errno_name]
        return f"I/O error {self.offset + getattr(errno, errno_name)}"

    @property
    def input_closed(self):
        return self.by_code[104]

    @property
    def output_closed(self):
        return self.by_code[105]


OUT_OF_MEMORY = "Out of memory"


# --- A normal run's system calls ---------------------------------------------


@dataclasses.dataclass
class Call:
    name: str
    occurrence: int  # of this name, counted from the process's start, as strace counts
    text: str  # the call as strace writes it
    frames: list  # function names, innermost first
    fd: int | None  # the first argument, when it is a descriptor


CALL_LINE = re.compile(r"^(?:\d+ +)?(\w+)\((.*)$")
FRAME_LINE = re.compile(r"^ > [^(]*\((.*?)\+0x[0-9a-f]+\)")


def parse_trace(text):
    """The calls of an `strace -f -k` log, in order."""
    calls = []
    counts = {}
    for line in text.splitlines():
        frame = FRAME_LINE.match(line)
        if frame:
            if calls:
                calls[-1].frames.append(frame.group(1))
            continue
        m = CALL_LINE.match(line)
        if not m:
            continue  # "+++ exited", signals
        name = m.group(1)
        counts[name] = counts.get(name, 0) + 1
        fd = re.match(r"(\d+)[,)]", m.group(2))
        text = line[m.start(1):]
        calls.append(Call(name, counts[name], text, [], int(fd.group(1)) if fd else None))
    return calls


def trace(program, setup, cwd=None, answers=ANSWERS):
    """The Outcome of a normal run and its system calls."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        outcome = run([strace_path(), "-f", "-qq", "-k", "-o", log, program], setup, cwd, 120.0,
                      answers)
        with open(log) as f:
            return outcome, parse_trace(f.read())


def inject(program, setup, cwd, call, errno_name, occurrence, onwards=False):
    """Runs `program` with the `occurrence`th call of `call` failing with
    `errno_name` (and every one after it, `onwards`). Returns the Outcome and
    whether the fault was injected at all: a random run may make fewer calls."""
    when = f"{occurrence}+" if onwards else f"{occurrence}"
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        outcome = run([strace_path(), "-f", "-qq", "-o", log, "-e", f"trace={call}",
                       "-e", f"inject={call}:error={errno_name}:when={when}", program], setup, cwd)
        with open(log) as f:
            return outcome, "(INJECTED)" in f.read()
