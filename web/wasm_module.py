#!/usr/bin/env python3
"""Two things done to a WebAssembly module's file.

cut IN.wasm OUT.wasm: copies the module without the custom sections behind
its last standard one (names, debug information). The code keeps every
offset, so an address the small file reports resolves in the large one.

code-offset FILE.wasm: prints where the code section's contents begin in the
file. A report's address is an offset into the file; debug information counts
from the code section.

script NAME GLUE.js OUT.js MODULE.wasm [SIMD.wasm]: writes a script that
holds the program's loader and module as text (base64 for the module), so
that a page opened from a file, which may fetch nothing, can still start it
in a worker. With a SIMD twin it holds both, and keeps the one that
morvuModuleOf (web/module_choice.js) picks for the engine.

same-loader GLUE.js TWIN.js: fails unless the twin's loader is the plain
one's but for the name of its module, so that one loader serves both.

data NAME FILE OUT.js: writes a script that holds the file's bytes (base64)
as morvuData[NAME], for the same page.
"""
import base64
import json
import os
import sys

CODE = 10


def leb128(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def sections(data):
    """(id, start of contents, end) of every section in file order."""
    if data[:4] != b"\0asm":
        raise ValueError("not a WebAssembly module")
    at = 8
    while at < len(data):
        size, body = leb128(data, at + 1)
        yield data[at], body, body + size
        at = body + size


def cut(data):
    end = 8
    for section, _, section_end in sections(data):
        if section != 0:
            end = section_end
    return data[:end]


def code_offset(data):
    for section, body, _ in sections(data):
        if section == CODE:
            return body
    raise ValueError("no code section")


def base64_of(path):
    with open(path, "rb") as f:
        return json.dumps(base64.b64encode(f.read()).decode())


def write_script(name, glue_path, out_path, wasm_path, simd_path=None):
    with open(glue_path, "rb") as f:
        glue = f.read().decode()
    wasm = base64_of(wasm_path)
    if simd_path is not None:
        wasm = "morvuModuleOf(%s) === %s ?\n%s :\n%s" % (
            json.dumps(name), json.dumps(name), wasm, base64_of(simd_path))
    with open(out_path, "w") as f:
        f.write("// %s's loader and module, for the page.\n"
                "(self.morvuModules = self.morvuModules || {})[%s] = {glue: %s,\nwasm: %s};\n"
                % (name, json.dumps(name), json.dumps(glue), wasm))


def same_loader(glue_path, twin_path):
    stem = os.path.basename(glue_path)[:-len(".js")]
    twin_stem = os.path.basename(twin_path)[:-len(".js")]
    with open(glue_path, "rb") as f:
        glue = f.read()
    with open(twin_path, "rb") as f:
        twin = f.read().replace(twin_stem.encode() + b".wasm", stem.encode() + b".wasm")
    if glue != twin:
        at = next(i for i in range(min(len(glue), len(twin)) + 1)
                  if i == min(len(glue), len(twin)) or glue[i] != twin[i])
        sys.exit("%s and %s differ at byte %d: %r against %r" % (
            glue_path, twin_path, at, glue[at:at + 60], twin[at:at + 60]))


def write_data(name, path, out_path):
    with open(path, "rb") as f:
        data = base64.b64encode(f.read()).decode()
    with open(out_path, "w") as f:
        f.write("// %s for the page.\n(self.morvuData = self.morvuData || {})[%s] = %s;\n"
                % (name, json.dumps(name), json.dumps(data)))


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    if argv[1] == "script" and len(argv) in (6, 7):
        return write_script(*argv[2:])
    if argv[1] == "same-loader" and len(argv) == 4:
        return same_loader(*argv[2:])
    if argv[1] == "data" and len(argv) == 5:
        return write_data(*argv[2:])
    with open(argv[2], "rb") as f:
        module = f.read()
    if argv[1] == "cut" and len(argv) == 4:
        with open(argv[3], "wb") as f:
            f.write(cut(module))
    elif argv[1] == "code-offset" and len(argv) == 3:
        print(code_offset(module))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
