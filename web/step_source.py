#!/usr/bin/env python3
"""A stepping module's copy of an operation file, a step call before each
of its statements:

step_source.py COMPILER SOURCE_DIR OPERATION.cpp OUT.cpp OUT.json

reads the statements of every function OPERATION.cpp defines from the
compiler's own syntax tree (COMPILER -Xclang -ast-dump=json), and writes
OUT.cpp: the same text with a call into web/step_calls.h before each
statement, around each condition and before each return, every call on the
line of its statement, so that the debug information's lines and names stay
those of the file; and OUT.json: each step's statement (its line, column,
kind, function and text) and the declarations of each function (name and
place), which web/step_table.py joins with the variables' locations.

The kinds: "statement" (about to run), "condition" (its outcome is the
step's value), "return" (about to return; the returned value follows) and
"end" (a function without a value reaching its closing brace).
"""
import json
import subprocess
import sys

STEPPED_ALONE = ("DoStmt", "SwitchStmt", "CXXForRangeStmt", "CXXTryStmt", "GotoStmt", "LabelStmt")


def syntax_tree(compiler, source_dir, operation):
    """The top-level declarations of the morvu namespaces, as the compiler
    dumps them (one JSON object each)."""
    text = subprocess.run(
        [compiler, "-std=c++20", "-I" + source_dir, "-fsyntax-only", "-Xclang", "-ast-dump=json",
         "-Xclang", "-ast-dump-filter", "-Xclang", "morvu::", operation],
        check=True, capture_output=True, text=True, cwd=source_dir).stdout
    decoder, at, found = json.JSONDecoder(), 0, []
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at >= len(text):
            return found
        node, at = decoder.raw_decode(text, at)
        found.append(node)


class Stepper:
    def __init__(self, text):
        self.text = text
        self.inserts = []  # (offset, order, text)
        self.steps = []
        self.functions = []
        self.function = None

    def place(self, offset):
        line = self.text.count("\n", 0, offset) + 1
        return line, offset - (self.text.rfind("\n", 0, offset) + 1) + 1

    def insert(self, offset, text, order=0):
        self.inserts.append((offset, order, text))

    @staticmethod
    def begin(node):
        return node["range"]["begin"]["offset"]

    @staticmethod
    def end(node):
        """Just past the node's last token."""
        last = node["range"]["end"]
        return last["offset"] + last["tokLen"]

    def statement_end(self, node):
        """Just past the statement's semicolon, when it has one."""
        at = self.end(node)
        if node["kind"] == "CompoundStmt":
            return at
        while at < len(self.text) and self.text[at].isspace():
            at += 1
        if self.text.startswith(";", at):
            return at + 1
        return self.end(node)

    def step(self, kind, node, at=None, end=None):
        at = self.begin(node) if at is None else at
        end = self.statement_end(node) if end is None else end
        line, column = self.place(at)
        self.steps.append({"kind": kind, "line": line, "column": column, "offset": at,
                           "function": self.function["name"],
                           "text": " ".join(self.text[at:end].split())})
        return len(self.steps) - 1

    def call(self, kind, node):
        number = self.step(kind, node)
        self.insert(self.begin(node), "::morvu_step(%d, __builtin_frame_address(0)); " % number)

    def condition(self, node):
        number = self.step("condition", node, end=self.end(node))
        self.insert(self.begin(node), "::morvu_step_if(%d, __builtin_frame_address(0), (" % number)
        self.insert(self.end(node), "))", order=1)

    def declarations(self, node):
        for child in node.get("inner", []):
            if child.get("kind") == "VarDecl":
                line, column = self.place(self.begin(child))
                self.function["declarations"].append(
                    {"name": child["name"], "line": line, "column": column,
                     "offset": self.begin(child)})

    def body(self, node):
        """A branch or a loop's body: a block, or one statement made one."""
        if node.get("kind") == "CompoundStmt":
            self.block(node)
            return
        self.insert(self.begin(node), "{ ")
        self.statement(node)
        self.insert(self.statement_end(node), " }", order=2)

    def block(self, node):
        for child in node.get("inner", []):
            self.statement(child)

    def statement(self, node):
        kind = node.get("kind")
        inner = node.get("inner", [])
        if kind in STEPPED_ALONE:
            sys.exit("step_source.py: %s at line %d is not stepped" % (kind, self.place(self.begin(node))[0]))
        if kind == "CompoundStmt":
            self.block(node)
        elif kind == "NullStmt":
            pass
        elif kind == "IfStmt":
            if node.get("hasInit") or node.get("hasVar"):
                sys.exit("step_source.py: an if with a declaration at line %d is not stepped"
                         % self.place(self.begin(node))[0])
            self.condition(inner[0])
            self.body(inner[1])
            if node.get("hasElse"):
                self.body(inner[2])
        elif kind == "WhileStmt":
            self.condition(inner[0])
            self.body(inner[1])
        elif kind == "ForStmt":
            init, _, test, step, loop = inner
            if init.get("kind"):
                number = self.step("statement", init, end=self.end(init))
                self.insert(self.begin(node), "::morvu_step(%d, __builtin_frame_address(0)); " % number)
                self.declarations(init)
            if test.get("kind"):
                self.condition(test)
            if step.get("kind"):
                number = self.step("statement", step, end=self.end(step))
                self.insert(self.begin(step), "(::morvu_step(%d, __builtin_frame_address(0)), " % number)
                self.insert(self.end(step), ")", order=1)
            self.body(loop)
        elif kind == "ReturnStmt":
            self.call("return", node)
            if inner:
                value = inner[0]
                self.insert(self.begin(value), "::morvu_step_returns(")
                self.insert(self.end(value), ")", order=1)
        else:
            if kind == "DeclStmt":
                self.declarations(node)
            self.call("statement", node)

    def define(self, node):
        parts = [child for child in node.get("inner", []) if child.get("kind")]
        body = parts[-1] if parts and parts[-1]["kind"] == "CompoundStmt" else None
        if body is None:
            return
        self.function = {"name": node["name"], "declarations": []}
        for part in parts:
            if part["kind"] == "ParmVarDecl" and "name" in part:
                line, column = self.place(self.begin(part))
                self.function["declarations"].append(
                    {"name": part["name"], "line": line, "column": column, "offset": self.begin(part)})
        self.functions.append(self.function)
        self.block(body)
        statements = [child for child in body.get("inner", []) if child.get("kind")]
        valued = not node["type"]["qualType"].startswith("void")
        if not valued and not (statements and statements[-1]["kind"] == "ReturnStmt"):
            closing = self.end(body) - 1
            number = self.step("end", body, at=closing, end=closing + 1)
            self.insert(closing, "::morvu_step(%d, __builtin_frame_address(0)); " % number)

    def walk(self, node, ours):
        """Every function defined in the operation's own file."""
        ours = node.get("_ours", ours)
        kind = node.get("kind")
        if kind == "FunctionDecl" and ours:
            self.define(node)
        elif kind == "NamespaceDecl":
            for child in node.get("inner", []):
                self.walk(child, ours)

    def result(self):
        # At one offset: what closes there (the inner first), then what opens
        # there in the order the walk opened it (the outer first).
        sequence = sorted(enumerate(self.inserts),
                          key=lambda e: (e[1][0], 0 if e[1][1] else 1, e[1][1], e[0]))
        out, at = [], 0
        for _, (offset, _, text) in sequence:
            out.append(self.text[at:offset])
            out.append(text)
            at = offset
        out.append(self.text[at:])
        return "".join(out)


def mark_files(node, state, operation):
    """Which nodes are in the operation's own file: the dump names a file
    only where it changes, so the walk carries the last one named."""
    if isinstance(node, dict):
        loc = node.get("loc")
        if isinstance(loc, dict) and "file" in loc:
            state[0] = loc["file"]
        if "kind" in node and isinstance(loc, dict):
            node["_ours"] = state[0].lstrip("./") == operation
        for key, value in node.items():
            if key != "loc":
                mark_files(value, state, operation)
    elif isinstance(node, list):
        for value in node:
            mark_files(value, state, operation)


def main(argv):
    if len(argv) != 6:
        sys.exit(__doc__)
    compiler, source_dir, operation, out_path, table_path = argv[1:]
    with open("%s/%s" % (source_dir, operation), "rb") as f:
        text = f.read().decode()
    stepper = Stepper(text)
    state = [""]
    for node in syntax_tree(compiler, source_dir, operation):
        mark_files(node, state, operation)
        stepper.walk(node, False)
    if not stepper.steps:
        sys.exit("step_source.py: no statement of %s found" % operation)
    with open(out_path, "w") as f:
        f.write('#include "web/step_calls.h"\n#line 1 "%s/%s"\n' % (source_dir, operation))
        f.write(stepper.result())
    with open(table_path, "w") as f:
        json.dump({"steps": stepper.steps, "functions": stepper.functions}, f, indent=1)


if __name__ == "__main__":
    main(sys.argv)
