#!/usr/bin/env python3
"""The script a stepping module is shipped in, for the page:

step_table.py NAME GLUE.js FULL.wasm SOURCE_DIR OPERATION.cpp OUT.js

writes morvuSteps[NAME] with the module's loader (GLUE.js) and its code
(FULL.wasm cut to its standard sections, base64), the operation's source
text (SOURCE_DIR/OPERATION.cpp), and the offset-to-line table of the
operation's file, made from the full module's debug information: rows
[offset into the module's file, line], sorted, where line 0 stands for code
of any other file. A step's code offset gives its line through the last row
at or before it.
"""
import base64
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import wasm_module  # noqa: E402

DWARFDUMP = "llvm-dwarfdump-14"
INCLUDE = re.compile(r'^include_directories\[\s*(\d+)\] = "(.*)"')
FILE = re.compile(r"^file_names\[\s*(\d+)\]:")
NAME = re.compile(r'^\s+name: "(.*)"')
DIR = re.compile(r"^\s+dir_index: (\d+)")
ROW = re.compile(r"^0x([0-9a-f]+)\s+(\d+)\s+\d+\s+(\d+)\s.*?(end_sequence)?$")


def line_rows(dump, wanted):
    """(address, line or 0) of every row, its line kept only in `wanted`."""
    rows = []
    dirs, files, current = {}, {}, None
    for text in dump.splitlines():
        if text.startswith("debug_line["):
            dirs, files, current = {}, {}, None
        m = INCLUDE.match(text)
        if m:
            dirs[int(m.group(1))] = m.group(2)
            continue
        m = FILE.match(text)
        if m:
            current = int(m.group(1))
            continue
        m = NAME.match(text)
        if m and current is not None:
            files[current] = [m.group(1), 0]
            continue
        m = DIR.match(text)
        if m and current is not None:
            files[current][1] = int(m.group(1))
            continue
        m = ROW.match(text)
        if m:
            name, directory = files.get(int(m.group(3)), ["", 0])
            path = os.path.normpath(os.path.join(dirs.get(directory, ""), name))
            ours = (path == wanted or path.endswith(os.sep + wanted)) and not m.group(4)
            rows.append((int(m.group(1), 16), int(m.group(2)) if ours else 0))
    rows.sort()
    return rows


def main(argv):
    if len(argv) != 7:
        sys.exit(__doc__)
    name, glue_path, wasm_path, source_dir, operation, out_path = argv[1:]
    with open(wasm_path, "rb") as f:
        full = f.read()
    code = wasm_module.code_offset(full)
    dump = subprocess.run([DWARFDUMP, "--debug-line", wasm_path], check=True,
                          capture_output=True, text=True).stdout
    rows = [[code + address, line] for address, line in line_rows(dump, operation)]
    if not any(line for _, line in rows):
        sys.exit("%s: no line of %s in its debug information" % (wasm_path, operation))
    with open(glue_path, "rb") as f:
        glue = f.read().decode()
    with open(os.path.join(source_dir, operation), "rb") as f:
        source = f.read().decode()
    with open(out_path, "w") as f:
        f.write("// %s's stepping module, the source of its operation and its lines.\n"
                "(self.morvuSteps = self.morvuSteps || {})[%s] = %s;\n"
                % (name, json.dumps(name), json.dumps({
                    "file": operation, "source": source, "rows": rows, "glue": glue,
                    "wasm": base64.b64encode(wasm_module.cut(full)).decode()})))


if __name__ == "__main__":
    main(sys.argv)
