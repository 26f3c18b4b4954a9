#!/usr/bin/env python3
"""The script a stepping module is shipped in, for the page:

step_table.py NODE NAME GLUE.js FULL.wasm SOURCE_DIR OPERATION.cpp STATEMENTS.json READER.js OUT.js

writes morvuSteps[NAME] with the module's loader (GLUE.js) and its code
(FULL.wasm cut to its standard sections, base64), the operation's source
text (SOURCE_DIR/OPERATION.cpp), its statements (STATEMENTS.json, from
web/step_source.js), the reader of a step (READER.js, which the page runs
beside the module) and, for each function of the operation's file, its
variables as the full module's debug information places them, read by
web/step_table.js under NODE (Node.js): each parameter and local with its
offset from the function's frame base (DW_OP_fbreg), what it holds (a node's
address, a reference to one, or a value of so many bytes), the code its
lexical block covers (offsets into the module's file) and where the source
declares it.
"""
import base64
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import wasm_module  # noqa: E402

# The one reader of the variables' places, which the lab's worker runs too.
READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "step_table.js")


def main(argv):
    if len(argv) != 10:
        sys.exit(__doc__)
    node, name, glue_path, wasm_path, source_dir, operation, statements_path, reader_path, out_path = argv[1:]
    with open(wasm_path, "rb") as f:
        full = f.read()
    with open(statements_path) as f:
        statements = json.load(f)
    found = subprocess.run([node, READER, wasm_path, operation, statements_path], capture_output=True, text=True)
    if found.returncode != 0:
        sys.exit(found.stderr.strip())
    functions = json.loads(found.stdout)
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
