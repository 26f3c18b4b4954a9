#!/usr/bin/env python3
"""addr2line for a WebAssembly module, taking addr2line's arguments
(-f -i -C -e FILE ADDRESS) and answering as it does: each function of the
statement at ADDRESS, innermost first, with its file and line.

ADDRESS is an offset into the module's file, as the failure report gives it;
the debug information counts from the code section. A function that
binaryen dropped or merged keeps debug information at address 0, or one
running to the end of the address space (in 3.1.6), overlapping the code
that lives there, which llvm-symbolizer then names; so this reads
llvm-dwarfdump's dump and leaves such ranges out.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "web"))
import wasm_module  # noqa: E402

DWARFDUMP = "llvm-dwarfdump-14"
DIE = re.compile(r"^0x[0-9a-f]+:( +)(DW_TAG_\w+|NULL)")
ATTR = re.compile(r"^\s+(DW_AT_\w+)\s+\((.*)")
RANGE = re.compile(r"\[0x([0-9a-f]+), 0x([0-9a-f]+)\)")
QUOTED = re.compile(r'"(.*)"')


def dies(dump):
    """(depth, tag, attributes) of every entry of the dump."""
    entry = None
    last = None
    for line in dump.splitlines():
        m = DIE.match(line)
        if m:
            if entry:
                yield entry
            entry = (len(m.group(1)), m.group(2), {})
            last = None
            continue
        m = ATTR.match(line)
        if m and entry:
            last = m.group(1)
            entry[2][last] = m.group(2)
        elif entry and last == "DW_AT_ranges":
            entry[2][last] += line
    if entry:
        yield entry


def ranges(attrs):
    if "DW_AT_low_pc" in attrs and "DW_AT_high_pc" in attrs:
        low = int(attrs["DW_AT_low_pc"].rstrip(")"), 16)
        high = int(attrs["DW_AT_high_pc"].rstrip(")"), 16)
        found = [(low, high)]
    else:
        found = [(int(a, 16), int(b, 16)) for a, b in RANGE.findall(attrs.get("DW_AT_ranges", ""))]
    # binaryen also leaves ranges that run to the end of the address space.
    return [(a, b) for a, b in found if a != 0 and a < b < 0xFFFFFFFF]


def name_of(attrs):
    """The mangled name of an entry, also through the declaration it refers
    to (a member function defined apart from its class); else its own name."""
    for key in ("DW_AT_linkage_name", "DW_AT_abstract_origin"):
        m = QUOTED.search(attrs.get(key, ""))
        if m:
            return m.group(1)
    for value in attrs.values():
        m = QUOTED.search(value)
        if m and m.group(1).startswith("_Z"):
            return m.group(1)
    m = QUOTED.search(attrs.get("DW_AT_name", ""))
    return m.group(1) if m else "??"


def frames(path, address):
    dump = subprocess.run([DWARFDUMP, "--debug-info", path], check=True, capture_output=True,
                          text=True).stdout
    chain = []  # the entries holding the address, outermost first
    found = []
    for depth, tag, attrs in dies(dump):
        while chain and chain[-1][0] >= depth:
            chain.pop()
        if tag in ("DW_TAG_subprogram", "DW_TAG_inlined_subroutine") and any(
                a <= address < b for a, b in ranges(attrs)):
            chain.append((depth, tag, attrs))
            if len(chain) > len(found):
                found = list(chain)
    return found


def line_of(path, address):
    dump = subprocess.run([DWARFDUMP, "--debug-line", path], check=True, capture_output=True,
                          text=True).stdout
    best = None
    for table in dump.split("debug_line[")[1:]:
        dirs = dict((int(i), d) for i, d in re.findall(r'include_directories\[\s*(\d+)\] = "(.*)"',
                                                         table))
        files = {}
        for i, name, d in re.findall(r'file_names\[\s*(\d+)\]:\s*name: "(.*)"\s*dir_index: (\d+)',
                                     table):
            files[int(i)] = os.path.join(dirs.get(int(d), ""), name)
        rows = re.findall(r"^0x([0-9a-f]{16})\s+(\d+)\s+\d+\s+(\d+)\s.*?(end_sequence)?$", table,
                          re.M)
        sequence = []
        for at, line, file, end in rows:
            sequence.append((int(at, 16), int(line), int(file)))
            if end:
                if sequence[0][0] != 0 and sequence[0][0] <= address < sequence[-1][0]:
                    for row in sequence:
                        if row[0] <= address:
                            best = (row[1], files.get(row[2], "??"))
                sequence = []
    if best is None:
        return "??:0"
    return "%s:%d" % (best[1], best[0])


def demangle(names):
    return subprocess.run(["c++filt"], input="\n".join(names) + "\n", check=True,
                          capture_output=True, text=True).stdout.splitlines()


def main(argv):
    path = argv[argv.index("-e") + 1]
    offset = int(argv[-1], 16)
    with open(path, "rb") as f:
        address = offset - wasm_module.code_offset(f.read())
    chain = frames(path, address)
    if not chain:
        print("??\n??:0")
        return
    names = demangle([name_of(attrs) for _, _, attrs in chain])
    where = line_of(path, address)
    # Innermost first: each inlined call's place is the line of its caller.
    for k in range(len(chain) - 1, -1, -1):
        print(names[k])
        print(where)
        attrs = chain[k][2]
        if "DW_AT_call_file" in attrs:
            where = "%s:%s" % (QUOTED.search(attrs["DW_AT_call_file"]).group(1),
                               attrs.get("DW_AT_call_line", "0)").rstrip(")"))


if __name__ == "__main__":
    main(sys.argv)
