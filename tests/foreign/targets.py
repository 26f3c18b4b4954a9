#!/usr/bin/env python3
"""What follows from targets.txt and cannot read it itself.

Writes cmake/presets/cross.json, the configure, build, test and workflow
presets cross-NAME of every target of kind qemu, since a presets file cannot
loop over a list. With --check, writes nothing and fails unless that file is
what it would write and the documentation's table of the architectures (the
one whose header begins "| architecture | compiler | emulator |", in the
README or under docs/) names the same architectures, in the same order, with
the same compiler and emulator (a test of the build runs that).

usage: targets.py [--check]"""

import itertools
import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
TARGETS = HERE / "targets.txt"
ROOT = HERE.parent.parent
PRESETS = ROOT / "cmake" / "presets" / "cross.json"
TABLE_HEADER = "| architecture | compiler | emulator |"
# What every cross build's tests leave out: the checks of the build machine's
# own packages and sources, and the fault injection, which runs under strace.
LEAVES_OUT = "^(packaging[.]|format$)"


def rows():
    columns = None
    for line in TARGETS.read_text().splitlines():
        if line.startswith("# name "):
            columns = line[2:].split()
        if line.startswith("#") or not line.strip():
            continue
        yield dict(zip(columns, line.split(), strict=True))


def presets():
    configure = [{
        "name": "cross-base",
        "hidden": True,
        "inherits": "base",
        "toolchainFile": "${sourceDir}/cmake/toolchains/linux-gnu.cmake",
        "cacheVariables": {"CMAKE_BUILD_TYPE": "RelWithDebInfo", "MORVU_TESTS": "ON",
                           "MORVU_WERROR": "ON"},
    }]
    build, test, workflow = [], [{
        "name": "cross-base",
        "hidden": True,
        "inherits": "test-base",
        "filter": {"exclude": {"name": LEAVES_OUT, "label": "^faults$"}},
    }], []
    for row in rows():
        if row["kind"] != "qemu":
            if row["leaves-out"] != "-":
                sys.exit(f"{TARGETS}: {row['name']}: only a qemu target's presets are written here")
            continue
        name = "cross-" + row["name"]
        configure.append({
            "name": name,
            "displayName": f"Cross build for {row['triple']} with tests run under qemu-user",
            "inherits": "cross-base",
            "cacheVariables": {"MORVU_TARGET": row["name"]},
        })
        build.append({"name": name, "configurePreset": name})
        one_test = {"name": name, "inherits": "cross-base", "configurePreset": name}
        if row["leaves-out"] != "-":
            leaves_out = LEAVES_OUT[:-1] + "|" + row["leaves-out"].lstrip("^") + ")"
            one_test["filter"] = {"exclude": {"name": leaves_out, "label": "^faults$"}}
        test.append(one_test)
        workflow.append({"name": name, "steps": [{"type": kind, "name": name}
                                                 for kind in ("configure", "build", "test")]})
    return {
        "version": 6,
        "include": ["base.json"],
        "configurePresets": configure,
        "buildPresets": build,
        "testPresets": test,
        "workflowPresets": workflow,
    }


def text():
    """One preset a line, so that a change to a target shows as a change to its lines."""
    parts = ["{", '  "version": 6,', '  "include": ["base.json"],']
    lists = [key for key in presets() if key.endswith("Presets")]
    for i, key in enumerate(lists):
        entries = [json.dumps(entry) for entry in presets()[key]]
        parts.append(f'  "{key}": [')
        parts.extend("    " + entry + ("," if j < len(entries) - 1 else "")
                     for j, entry in enumerate(entries))
        parts.append("  ]" + ("," if i < len(lists) - 1 else ""))
    parts.append("}")
    return "\n".join(parts) + "\n"


def check_documentation():
    """The failures of the documentation's table of the architectures."""
    documents = [path for path in [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]
                 if path.exists() and any(line.startswith(TABLE_HEADER)
                                          for line in path.read_text().splitlines())]
    if len(documents) != 1:
        return [f"not one document holds the table of the architectures: {documents}"]
    lines = documents[0].read_text().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(TABLE_HEADER))
    listed = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip().strip("`") for cell in line.strip("|").split("|")]
        listed.append(tuple(cells[:3]))
    wanted = [(row["name"], "g++-" + row["triple"], row["emulator"])
              for row in rows() if row["kind"] == "qemu"]
    return [f"{documents[0]}: the table of the architectures has {have} where {TARGETS} has {want}"
            for have, want in itertools.zip_longest(listed, wanted) if have != want]


def main():
    wanted = text()
    if sys.argv[1:] == ["--check"]:
        failures = check_documentation()
        if not PRESETS.exists() or PRESETS.read_text() != wanted:
            failures.append(f"{PRESETS} does not follow {TARGETS}: run {__file__}")
        sys.exit("\n".join(failures) or None)
    if sys.argv[1:]:
        sys.exit(__doc__)
    PRESETS.write_text(wanted)


if __name__ == "__main__":
    main()
