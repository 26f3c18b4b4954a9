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

# What it imports lies in the source tree, which gets no bytecode (python3 -B).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "web"))
import wasm_module  # noqa: E402

DWARFDUMP = "llvm-dwarfdump-14"
DIE = re.compile(r"^(0x[0-9a-f]+):( +)(DW_TAG_\w+|NULL)")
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
            entry = (len(m.group(2)), m.group(3), {"offset": m.group(1)})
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


def debug_info(path):
    return subprocess.run([DWARFDUMP, "--debug-info", path], check=True, capture_output=True,
                          text=True).stdout


def compile_dirs(dump):
    """Each compile unit's directory, by the offset of its line table: a
    relative name in the unit is relative to it, as addr2line takes it."""
    found = {}
    for _, tag, attrs in dies(dump):
        if tag == "DW_TAG_compile_unit" and "DW_AT_stmt_list" in attrs:
            m = QUOTED.search(attrs.get("DW_AT_comp_dir", ""))
            found[int(attrs["DW_AT_stmt_list"].rstrip(")"), 16)] = m.group(1) if m else ""
    return found


def frames(dump, address):
    """The entries holding the address, outermost first, and for each entry
    of a function the inlined calls it holds."""
    chain = []
    found = []
    open_entries = []
    inlined = {}
    for depth, tag, attrs in dies(dump):
        while chain and chain[-1][0] >= depth:
            chain.pop()
        while open_entries and open_entries[-1][0] >= depth:
            open_entries.pop()
        if tag not in ("DW_TAG_subprogram", "DW_TAG_inlined_subroutine"):
            continue
        if tag == "DW_TAG_inlined_subroutine" and open_entries:
            inlined.setdefault(open_entries[-1][1]["offset"], []).append(attrs)
        open_entries.append((depth, attrs))
        if any(a <= address < b for a, b in ranges(attrs)):
            chain.append((depth, tag, attrs))
            if len(chain) > len(found):
                found = list(chain)
    return found, inlined


def lost_inlined_call(dump, frame, inlined, where):
    """binaryen can leave an inlined call without the ranges of its code,
    whose lines then stand in the caller's range: where the line's file is
    that of exactly one function the frame has inlined, that call."""
    declared = {}
    for _, tag, attrs in dies(dump):
        m = QUOTED.search(attrs.get("DW_AT_decl_file", ""))
        if tag == "DW_TAG_subprogram" and m:
            declared[attrs["offset"]] = m.group(1)
    file = where.rsplit(":", 1)[0]
    calls = []
    for call in inlined.get(frame["offset"], []):
        origin = re.match(r"(0x[0-9a-f]+)", call.get("DW_AT_abstract_origin", ""))
        if origin and declared.get("0x%08x" % int(origin.group(1), 16)) == file:
            calls.append(call)
    return calls[0] if len(calls) == 1 else None


def line_of(path, address, units):
    dump = subprocess.run([DWARFDUMP, "--debug-line", path], check=True, capture_output=True,
                          text=True).stdout
    best = None
    for table in dump.split("debug_line[")[1:]:
        unit_dir = units.get(int(table.split("]", 1)[0], 16), "")
        dirs = dict((int(i), os.path.join(unit_dir, d))
                    for i, d in re.findall(r'include_directories\[\s*(\d+)\] = "(.*)"', table))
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
    info = debug_info(path)
    chain, inlined = frames(info, address)
    if not chain:
        print("??\n??:0")
        return
    units = compile_dirs(info)
    where = line_of(path, address, units)
    depth, _, innermost = chain[-1]
    lost = lost_inlined_call(info, innermost, inlined, where)
    if lost is not None:
        chain.append((depth + 1, "DW_TAG_inlined_subroutine", lost))
    names = demangle([name_of(attrs) for _, _, attrs in chain])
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
