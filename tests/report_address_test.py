#!/usr/bin/env python3
"""The resolver's rule of where a statement's call lies before a report's
address, by the kind of file: the process tests on the build machine meet
only its own kind, the others only under their emulators."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import report_address  # noqa: E402


def elf(machine, little=True):
    header = bytearray(b"\x7fELF" + bytes(16))
    header[5] = 1 if little else 2
    header[18:20] = machine.to_bytes(2, "little" if little else "big")
    return bytes(header)


CASES = [
    ("amd64", elf(62), 1),
    ("aarch64", elf(183), 1),
    ("32-bit Arm", elf(40), 2),
    ("32-bit Arm, big-endian", elf(40, little=False), 2),
    ("s390x, whose 22 is no Arm", elf(22, little=False), 1),
    ("a Windows executable", b"MZ" + bytes(18), 1),
    ("a WebAssembly module", b"\0asm\1\0\0\0" + bytes(12), 0),
]

failures = 0
for name, header, expected in CASES:
    got = report_address.bytes_into_the_call(header)
    if got != expected:
        print(f"FAIL: {name}: {got} bytes into the call, not {expected}", file=sys.stderr)
        failures += 1
sys.exit(1 if failures else 0)
