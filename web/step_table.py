#!/usr/bin/env python3
"""The script a stepping module is shipped in, for the page:

step_table.py NAME GLUE.js FULL.wasm SOURCE_DIR OPERATION.cpp STATEMENTS.json READER.js OUT.js

writes morvuSteps[NAME] with the module's loader (GLUE.js) and its code
(FULL.wasm cut to its standard sections, base64), the operation's source
text (SOURCE_DIR/OPERATION.cpp), its statements (STATEMENTS.json, from
web/step_source.py), the reader of a step (READER.js, which the page runs
beside the module) and, for each function of the operation's file, its
variables as the full module's debug information places them: each
parameter and local with its offset from the function's frame base
(DW_OP_fbreg), what it holds (a node's address, a reference to one, or a
value of so many bytes), the code its lexical block covers (offsets into the
module's file) and where the source declares it.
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
DIE = re.compile(r"^0x([0-9a-f]+):( +)(DW_TAG_\w+|NULL)")
ATTRIBUTE = re.compile(r"^\s+(DW_AT_\w+)\s+\((.*?)\)?$")
REFERENCE = re.compile(r"^0x([0-9a-f]+)")
RANGE = re.compile(r"\[0x([0-9a-f]+), 0x([0-9a-f]+)\)")


def entries(dump):
    """Every entry of the dump: (offset, depth, tag, attributes), the
    attributes' values as printed, a range list joined into one line."""
    found, last = [], None
    for text in dump.splitlines():
        m = DIE.match(text)
        if m:
            last = [int(m.group(1), 16), len(m.group(2)), m.group(3), {}]
            found.append(last)
            continue
        m = ATTRIBUTE.match(text)
        if m and last is not None:
            last[3][m.group(1)] = m.group(2)
        elif last is not None and RANGE.search(text) and "DW_AT_ranges" in last[3]:
            last[3]["DW_AT_ranges"] += " " + text.strip()
    return found


def unquoted(value):
    m = re.search(r'"(.*)"', value)
    return m.group(1) if m else value


class Types:
    def __init__(self, found):
        self.by_offset = {offset: (tag, attributes) for offset, _, tag, attributes in found}

    def resolve(self, value):
        """What a variable of the type holds: pointer, reference (to a
        pointer) or value, and a value's width and sign."""
        seen = 0
        while seen < 16:
            seen += 1
            m = REFERENCE.match(value or "")
            if not m:
                return None
            tag, attributes = self.by_offset.get(int(m.group(1), 16), (None, {}))
            if tag in ("DW_TAG_typedef", "DW_TAG_const_type", "DW_TAG_volatile_type"):
                value = attributes.get("DW_AT_type")
            elif tag == "DW_TAG_pointer_type":
                return {"holds": "pointer", "size": 4}
            elif tag in ("DW_TAG_reference_type", "DW_TAG_rvalue_reference_type"):
                inner = self.resolve(attributes.get("DW_AT_type"))
                return {"holds": "reference", "size": 4, "to": inner}
            elif tag == "DW_TAG_base_type":
                encoding = attributes.get("DW_AT_encoding", "")
                return {"holds": "value", "size": int(attributes["DW_AT_byte_size"], 16),
                        "signed": "signed" in encoding and "unsigned" not in encoding,
                        "truth": "boolean" in encoding}
            else:
                return None
        return None


def variables(found, operation, code, declared):
    """The operation file's functions, each with its variables."""
    types = Types(found)
    functions = []
    stack = []  # (depth, entry)
    current = None
    for offset, depth, tag, attributes in found:
        while stack and stack[-1][0] >= depth:
            stack.pop()
        if tag == "NULL":
            continue
        stack.append((depth, tag, attributes))
        if tag == "DW_TAG_subprogram":
            current = None
            where = unquoted(attributes.get("DW_AT_decl_file", ""))
            if "DW_AT_low_pc" in attributes and os.path.normpath(where).endswith(operation):
                name = unquoted(attributes.get("DW_AT_name", ""))
                current = {"name": name, "depth": depth, "variables": [],
                           "returns": types.resolve(attributes.get("DW_AT_type"))}
                functions.append(current)
            continue
        if current is None or depth <= current["depth"]:
            if current is not None and depth <= current["depth"]:
                current = None
            continue
        if tag not in ("DW_TAG_formal_parameter", "DW_TAG_variable"):
            continue
        location = re.match(r"DW_OP_fbreg ([+-]?\d+)$", attributes.get("DW_AT_location", ""))
        if not location:
            sys.exit("%s: %s has no place in the frame" % (operation, attributes.get("DW_AT_name")))
        held = types.resolve(attributes.get("DW_AT_type"))
        if held is None:
            continue
        name = unquoted(attributes.get("DW_AT_name", ""))
        line = int(attributes.get("DW_AT_decl_line", "0"))
        # The innermost lexical block around it, whose code is its scope.
        block = None
        for _, outer_tag, outer in reversed(stack[:-1]):
            if outer_tag == "DW_TAG_lexical_block":
                if "DW_AT_low_pc" in outer:
                    low = int(outer["DW_AT_low_pc"], 16)
                    high = outer["DW_AT_high_pc"]
                    high = int(high, 16) if high.startswith("0x") else low + int(high)
                    block = [[code + low, code + high]]
                else:
                    block = [[code + int(a, 16), code + int(b, 16)]
                             for a, b in RANGE.findall(outer.get("DW_AT_ranges", ""))]
                break
            if outer_tag == "DW_TAG_subprogram":
                break
        place = [d for d in declared.get(current["name"], []) if d["name"] == name and d["line"] == line]
        if not place:
            sys.exit("%s: %s of %s (line %d) is not among its declarations"
                     % (operation, name, current["name"], line))
        entry = {"name": name, "frame": int(location.group(1)), "line": line,
                 "declared": place[0]["offset"], "parameter": tag == "DW_TAG_formal_parameter",
                 "block": block}
        entry.update(held)
        current["variables"].append(entry)
    for function in functions:
        del function["depth"]
    return functions


def main(argv):
    if len(argv) != 9:
        sys.exit(__doc__)
    name, glue_path, wasm_path, source_dir, operation, statements_path, reader_path, out_path = argv[1:]
    with open(wasm_path, "rb") as f:
        full = f.read()
    code = wasm_module.code_offset(full)
    dump = subprocess.run([DWARFDUMP, "--debug-info", wasm_path], check=True,
                          capture_output=True, text=True).stdout
    with open(statements_path) as f:
        statements = json.load(f)
    declared = {f["name"]: f["declarations"] for f in statements["functions"]}
    functions = variables(entries(dump), operation, code, declared)
    stepped = {step["function"] for step in statements["steps"]}
    missing = stepped - {f["name"] for f in functions}
    if missing:
        sys.exit("%s: no debug information for %s" % (wasm_path, ", ".join(sorted(missing))))
    with open(glue_path, "rb") as f:
        glue = f.read().decode()
    with open(reader_path, "rb") as f:
        reader = f.read().decode()
    with open(os.path.join(source_dir, operation), "rb") as f:
        source = f.read().decode()
    with open(out_path, "w") as f:
        f.write("// %s's stepping module, the source of its operation, its statements and variables.\n"
                "(self.morvuSteps = self.morvuSteps || {})[%s] = %s;\n"
                % (name, json.dumps(name), json.dumps({
                    "file": operation, "source": source, "steps": statements["steps"],
                    "functions": functions, "reader": reader, "glue": glue,
                    "wasm": base64.b64encode(wasm_module.cut(full)).decode()})))


if __name__ == "__main__":
    main(sys.argv)
