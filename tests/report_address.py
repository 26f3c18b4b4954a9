#!/usr/bin/env python3
"""The one resolver of a failure report's address, which every harness calls:
the failed statement, as addr2line answers, each function of the statement
innermost first, with its file and line.

usage: report_address.py [--addr2line TOOL] [--image-base HEX] FILE ADDRESS

ADDRESS is the report's eight hexadecimal digits: an offset from the load
address, to which the image base is added (a Windows executable's code lies
there for addr2line; an ELF program's base is 0). The address is the point
just after the statement's call, which may lie in another inlined function,
so the call itself is resolved, this far before it: one byte, but two in
32-bit Arm code, where addr2line takes an odd address for a Thumb one and
drops its low bit, and none in a WebAssembly module, whose engine gives the
call's own offset. A module is read by tests/web/resolve.py, TOOL by any
other file (addr2line unless named).
"""
import argparse
import os
import subprocess
import sys

ELF_MACHINE_ARM = 40


def bytes_into_the_call(header):
    """How far before the report's address its call lies, by the file's
    first bytes."""
    if header[:4] == b"\0asm":
        return 0
    if header[:4] != b"\x7fELF" or len(header) < 20:
        return 1
    machine = int.from_bytes(header[18:20], "little" if header[5] == 1 else "big")
    return 2 if machine == ELF_MACHINE_ARM else 1


def resolve(tool, path, address, image_base=0):
    """addr2line's answer for the statement whose report gives `address`."""
    with open(path, "rb") as f:
        header = f.read(20)
    at = "0x%x" % (address + image_base - bytes_into_the_call(header))
    if header[:4] == b"\0asm":
        command = [sys.executable, os.path.join(os.path.dirname(__file__), "web", "resolve.py")]
    else:
        command = [tool]
    return subprocess.run(command + ["-f", "-i", "-C", "-e", path, at], check=True,
                          capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--addr2line", default="addr2line")
    parser.add_argument("--image-base", default="0")
    parser.add_argument("file")
    parser.add_argument("address")
    args = parser.parse_args()
    try:
        sys.stdout.write(resolve(args.addr2line, args.file, int(args.address, 16),
                                 int(args.image_base, 16)))
    except subprocess.CalledProcessError as e:
        sys.stderr.write(e.stderr)
        return e.returncode
    return 0


if __name__ == "__main__":
    sys.exit(main())
