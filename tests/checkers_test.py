#!/usr/bin/env python3
"""The house's checkers, check_floors.py and check_names.py, run on small
trees of their own: a clean one they pass, and the same with one fault
planted, which each must name. A checker that lets a fault through would
pass the real tree as silently as a clean one.

usage: checkers_test.py [unittest arguments]
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import check_floors  # noqa: E402

# The code of a clean list/: each floor includes only those below it, and
# every platform layer defines what platform.h declares.
LIST_FILES = {
    "list/platform/platform.h": "int ReadBlock(int descriptor);\n",
    "list/platform/platform_posix.cpp": '#include "list/platform/platform.h"\n'
                                        "int ReadBlock(int descriptor) { return descriptor; }\n",
    "list/platform/platform_win32.cpp": '#include "list/platform/platform.h"\n'
                                        "int ReadBlock(int descriptor) { return descriptor; }\n",
    "list/platform/platform_web.cpp": '#include "list/platform/platform.h"\n'
                                      "int ReadBlock(int descriptor) { return descriptor; }\n",
    "list/nodes/node.h": '#include "list/platform/platform.h"\nstruct TNode {};\n',
    "list/nodes/node_heap.cpp": '#include "list/nodes/node.h"\n',
    "list/format/element_format.h": '#include "list/nodes/node.h"\n',
    "list/runtime/std_output.h": '#include "list/format/element_format.h"\n',
    "list/runtime/std_output.cpp": '#include "list/runtime/std_output.h"\n',
    "list/list_core.h": '#include "list/runtime/std_output.h"\n',
}
# And of a clean morvu_3/: the exercise, the fast tier on it, the choice on both.
MORVU_3_FILES = {
    "morvu_3/insert.h": '#include "list/nodes/node.h"\n',
    "morvu_3/insert.cpp": '#include "morvu_3/insert.h"\n',
    "morvu_3/fast/fast_tier.h": '#include "morvu_3/insert.h"\n',
    "morvu_3/choice/choice.h": '#include "morvu_3/fast/fast_tier.h"\n#include "morvu_3/insert.h"\n',
    "morvu_3/main.cpp": '#include "morvu_3/choice/choice.h"\n',
    "morvu_3/testing/hooks.h": '#include "morvu_3/choice/choice.h"\n',
}


def drawing(floors, morvu_3_floors=tuple(check_floors.MORVU_3_FLOORS)):
    """The sections of docs/architecture.md that draw the floors, bottom first."""
    def items(tree, tree_floors):
        return "".join(f"{n}. **Floor {n}** (`{tree}/{floor}{'/' if floor else ''}`): its code.\n"
                       for n, floor in enumerate(tree_floors, 1))
    return (f"# Architecture\n\n## The floors\n\nBottom first:\n\n{items('list', floors)}\n"
            f"### morvu_3's floors\n\n{items('morvu_3', morvu_3_floors)}\n## Next\n")


def swapped_first_two(floors):
    return [floors[1], floors[0]] + floors[2:]


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run_checker(script, files):
    """The checker's status and standard error on a tree of `files`."""
    with tempfile.TemporaryDirectory() as root:
        write_tree(pathlib.Path(root), files)
        done = subprocess.run([sys.executable, "-B", str(HERE / script), root],
                              capture_output=True, text=True)
        return done.returncode, done.stderr


class FloorsChecker(unittest.TestCase):
    def clean(self):
        return dict(LIST_FILES, **MORVU_3_FILES,
                    **{"docs/architecture.md": drawing(check_floors.FLOORS)})

    def test_passes_a_clean_tree(self):
        status, errors = run_checker("check_floors.py", self.clean())
        self.assertEqual((status, errors), (0, ""))

    # Each fault: the files it changes and what the checker must say of it.
    PLANTED = [
        ("a header that climbs",
         {"list/nodes/node.h": '#include "list/runtime/std_output.h"\nstruct TNode {};\n'},
         "list/nodes/node.h:1: includes list/runtime/std_output.h, a floor above nodes"),
        ("a source that climbs",
         {"list/nodes/node_heap.cpp": '#include "list/nodes/node.h"\n#include "list/list_core.h"\n'},
         "list/nodes/node_heap.cpp:2: includes list/list_core.h, a floor above nodes"),
        ("a file in no floor",
         {"list/extra/thing.h": "\n"},
         "list/extra/thing.h: stands in no floor"),
        ("a layer without a function of platform.h",
         {"list/platform/platform_web.cpp": '#include "list/platform/platform.h"\n'},
         "platform_web.cpp: defines no ReadBlock"),
        ("the product including a test's hooks",
         {"list/runtime/std_output.cpp": '#include "list/runtime/std_output.h"\n'
                                         '#include "list/platform/platform_testing.h"\n'},
         "includes the test hooks list/platform/platform_testing.h"),
        ("the two lowest floors swapped in the drawing",
         {"docs/architecture.md": drawing(swapped_first_two(check_floors.FLOORS))},
         "docs/architecture.md draws the floors"),
        ("the exercise reaching into the fast tier",
         {"morvu_3/insert.cpp": '#include "morvu_3/insert.h"\n#include "morvu_3/fast/fast_tier.h"\n'},
         "morvu_3/insert.cpp:2: includes morvu_3/fast/fast_tier.h, a floor above morvu_3/ itself"),
        ("the fast tier reaching up to the choice",
         {"morvu_3/fast/fast_tier.h": '#include "morvu_3/choice/choice.h"\n'},
         "morvu_3/fast/fast_tier.h:1: includes morvu_3/choice/choice.h, a floor above fast"),
        ("morvu_3's floors swapped in the drawing",
         {"docs/architecture.md": drawing(check_floors.FLOORS, ("fast", "", "choice"))},
         "docs/architecture.md draws the floors of morvu_3/"),
        ("a floor missing from the drawing",
         {"docs/architecture.md": drawing(check_floors.FLOORS[1:])},
         "docs/architecture.md draws the floors"),
    ]

    def test_names_each_planted_fault(self):
        for name, changed, expected in self.PLANTED:
            with self.subTest(name):
                status, errors = run_checker("check_floors.py", dict(self.clean(), **changed))
                self.assertEqual(status, 1, errors)
                self.assertIn(expected, errors)


class NamesChecker(unittest.TestCase):
    # The code of one header, and the fault the checker names in it (None:
    # none), as the naming rules of docs/contributing.md have it.
    CASES = [
        ("struct TNode2 {};", None),
        ("struct Tnode2 {};", "the type Tnode2 does not begin with T"),
        ("class Node {};", "the type Node does not begin with T"),
        ("struct T {};", "the type T does not begin with T"),
        ("enum class TKind { Output };", None),
        ("enum class Tkind { Output };", "the enum Tkind does not begin with T"),
        ("using TValue = int;", None),
        ("using Tvalue = int;", "the alias Tvalue does not begin with T"),
        ("using PNode = TNode*;", None),
        ("using TNodePointer = TNode*;", "the pointer alias TNodePointer does not begin with P"),
        ("class EInOutError : public std::exception {};", None),
        ("class TInOutError : public std::exception {};",
         "the exception class TInOutError does not begin with E"),
        ("template <typename TValue> struct TBox {};", None),
        ("template <typename Value> struct TBox {};", "the type parameter Value does not begin with T"),
        ("// struct lower {};\nconst char* kText = \"struct lower {\";", None),
    ]

    def test_each_case(self):
        for code, expected in self.CASES:
            with self.subTest(code):
                status, errors = run_checker("check_names.py", {"list/case.h": code + "\n"})
                if expected is None:
                    self.assertEqual((status, errors), (0, ""))
                else:
                    self.assertEqual(status, 1, errors)
                    self.assertIn(f"list/case.h:1: {expected}", errors)


if __name__ == "__main__":
    unittest.main()
