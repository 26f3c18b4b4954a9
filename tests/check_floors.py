#!/usr/bin/env python3
"""The floors of list/ and of morvu_3/: each folder is a floor, and the code
of a floor includes only its own and those below it, so an include path says
how far down it reaches. Each order is written here, and docs/architecture.md
draws the floors in it. A test may drive its floor from above, so only the
code the programs link is held to it; a program's main.cpp stands on all its
floors. No program's code includes a test's hooks (a
*_testing.h header) but the file that defines them, and every platform layer
defines every function platform.h declares, all that a new port implements.

usage: check_floors.py SOURCE_DIR"""

import pathlib
import re
import sys

# Bottom first; "" is list/ itself, the list core, with list_core.h.
FLOORS = ["platform", "nodes", "format", "runtime", ""]
# Bottom first; "" is morvu_3/ itself, the exercise, which the fast tier
# stands on, and the choice between the two on both.
MORVU_3_FLOORS = ["", "fast", "choice"]

# Each tree with its floors, and its folders of test code, which stand on no
# floor.
TREES = {"list": (FLOORS, ()), "morvu_3": (MORVU_3_FLOORS, ("testing", "fuzz"))}


def floor_of(path_in_tree, floors):
    """The floor of a path in a tree, or None for a folder that is none."""
    parts = pathlib.PurePosixPath(path_in_tree).parts
    floor = parts[0] if len(parts) > 1 else ""
    return floor if floor in floors else None


def climbs(source_dir):
    """Every include of the product code that reaches above its floor, and
    every file that stands in no floor."""
    faults = []
    for tree, (floors, test_folders) in TREES.items():
        include = re.compile(r'^\s*#\s*include\s+"%s/([^"]+)"' % tree, re.MULTILINE)
        tree_dir = source_dir / tree
        for path in sorted(tree_dir.rglob("*")):
            if path.suffix not in (".h", ".cpp") or path.stem.endswith("_test"):
                continue
            own = path.relative_to(tree_dir).as_posix()
            if own == "main.cpp" or own.split("/")[0] in test_folders:
                continue
            own_floor = floor_of(own, floors)
            if own_floor is None:
                faults.append(f"{tree}/{own}: stands in no floor of {floors}")
                continue
            text = path.read_text(encoding="utf-8")
            for match in include.finditer(text):
                target = match.group(1)
                target_floor = floor_of(target, floors)
                line = text.count("\n", 0, match.start()) + 1
                if target_floor is None:
                    faults.append(f"{tree}/{own}:{line}: includes {tree}/{target}, in no floor")
                elif floors.index(target_floor) > floors.index(own_floor):
                    faults.append(f"{tree}/{own}:{line}: includes {tree}/{target}, "
                                  f"a floor above {own_floor or tree + '/ itself'}")
    return faults


TESTING = re.compile(r'^\s*#\s*include\s+"([^"]*/([a-z0-9_]+)_testing\.h)"', re.MULTILINE)


def product_sources(source_dir):
    """The code the programs are built from: list/ and the programs' folders,
    without their tests and fuzzers."""
    for folder in [source_dir / "list"] + sorted(source_dir.glob("morvu_*")):
        for path in sorted(folder.rglob("*")):
            if path.suffix in (".h", ".cpp") and not path.stem.endswith("_test") \
                    and "fuzz" not in path.relative_to(source_dir).parts:
                yield path


def hook_faults(source_dir):
    """Every include of a test's hooks by code that does not define them: the
    file that does is named after the header (platform_posix.cpp defines what
    platform_testing.h declares)."""
    faults = []
    for path in product_sources(source_dir):
        text = path.read_text(encoding="utf-8")
        for match in TESTING.finditer(text):
            header, stem = match.group(1), match.group(2)
            if path.name.endswith("_testing.h") or path.stem.startswith(stem):
                continue
            line = text.count("\n", 0, match.start()) + 1
            faults.append(f"{path.relative_to(source_dir)}:{line}: includes the test hooks {header}")
    return faults


DECLARATION = re.compile(r"^(?!inline|constexpr|#|//)[A-Za-z][\w:<>]*[\s*&]+(\w+)\(", re.MULTILINE)
LAYERS = ["platform_posix.cpp", "platform_win32.cpp", "platform_web.cpp"]


def layer_faults(source_dir):
    """Every function of platform.h that a layer does not define."""
    platform = source_dir / "list/platform"
    declared = DECLARATION.findall(code_without_comments((platform / "platform.h").read_text()))
    if not declared:
        return ["list/platform/platform.h: no function found"]
    faults = []
    for layer in LAYERS:
        code = code_without_comments((platform / layer).read_text(encoding="utf-8"))
        for name in declared:
            if not re.search(r"^[^\s/#][^;{}]*\b%s\([^;{]*\)[^;{]*\{" % name, code, re.MULTILINE):
                faults.append(f"list/platform/{layer}: defines no {name}, which platform.h declares")
    return faults


def code_without_comments(text):
    return re.sub(r"//[^\n]*", "", text)


# The section of docs/architecture.md that draws each tree's floors.
DRAWINGS = {"list": "The floors", "morvu_3": "morvu_3's floors"}


def drawing_faults(source_dir):
    """The floors docs/architecture.md draws, bottom first, against each
    tree's."""
    text = (source_dir / "docs/architecture.md").read_text(encoding="utf-8")
    faults = []
    for tree, title in DRAWINGS.items():
        floors = TREES[tree][0]
        section = re.search(r"^##+ %s$(.*?)^##" % re.escape(title), text, re.MULTILINE | re.DOTALL)
        if section is None:
            faults.append(f"docs/architecture.md: no section '{title}'")
            continue
        drawn = re.findall(r"^\d+\. \*\*[^*]+\*\* \(`%s/([a-z_]*)/?`" % tree, section.group(1),
                           re.MULTILINE)
        if drawn != floors:
            faults.append(f"docs/architecture.md draws the floors of {tree}/ {drawn}, "
                          f"the check holds {floors}")
    return faults


def main():
    source_dir = pathlib.Path(sys.argv[1])
    faults = (climbs(source_dir) + hook_faults(source_dir) + layer_faults(source_dir) +
              drawing_faults(source_dir))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
