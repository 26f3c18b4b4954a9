#!/usr/bin/env python3
"""Every path a text or a comment of the tree names is a file of the tree.

Texts are read whole: the Markdown documents, the plain texts and the manual
pages' sources. Of the code, the scripts and the CMake files only the
comments are read, since what the code itself names is tried by running it.
A path is a token with a slash whose last part has an extension
(`list/runtime/program.h`); it names a file of the tree when it is one from
the top of the tree or from the folder of the file that names it. Paths of a
build tree, of an install and of the system are made elsewhere and are not
looked up: a token from the root (`/usr/...`), the home (`~/...`) or a
variable, under `build/` or an install's `bin/`, `share/`, `lib/`, a file or a
package the build makes (BUILT below), a web address, and a pattern (`NAME.1.in`,
`morvu_*/main.cpp`).

  stale_paths.py SOURCE_DIR

prints each stale path with the file and line that names it and exits 1 if
there is one.
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True

# Files a build makes, named by the texts as they lie in a build tree.
BUILT = {
    "docs/changelog.gz", "docs/copyright",
    "compile_commands.json", "install_manifest.txt", "morvu_programs.txt", "lab/sources.js",
    "lab/index.html",
    "programs.js",  # the site's contract, which the lab's page loads from beside it
}
# The first folders of the paths of a build tree or an install.
BUILT_ROOTS = ("build", "bin", "share", "lib", "usr", "site", "man1", "windows")
# The packages a build makes, named from the build tree that holds them.
BUILT_EXTENSIONS = (".deb", ".ddeb", ".zip", ".exe", ".wasm")
CODE = {".cpp", ".h", ".c", ".js", ".css"}
HASH_COMMENTS = {".sh", ".py", ".cmake", ".awk", ".gp"}
TEXTS = {".md", ".txt", ".man", ".in", ".html"}

TOKEN = re.compile(r"[A-Za-z0-9_.~$@{}*?<>%\[\]-]*(?:/[A-Za-z0-9_.~$@{}*?<>%\[\]-]+)+")
URL = re.compile(r"[a-z]+://\S+")
EXTENSION = re.compile(r"[^/]\.[A-Za-z][A-Za-z0-9]*$")
# The words that stand for a name in a usage line or a pattern.
PLACEHOLDER = re.compile(r"(^|/)(NAME|PROGRAM|PREFIX|BINDIR|DOCDIR|BUILD_DIR|SOURCE_DIR)(\.|/|$)")
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"' + r"|'(?:\\.|[^'\\\n])'")


def tracked_files(source_dir):
    try:
        out = subprocess.run(["git", "-C", source_dir, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True, check=True).stdout
        names = [name for name in out.decode().split("\0") if name]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for top, dirs, files in os.walk(source_dir):
            dirs[:] = [d for d in dirs if not d.startswith("build") and d != ".git"]
            names += [os.path.relpath(os.path.join(top, f), source_dir) for f in files]
    return sorted(name for name in names if os.path.isfile(os.path.join(source_dir, name)))


def kind_of(path, first_line):
    extension = os.path.splitext(path)[1]
    if os.path.basename(path) == "CMakeLists.txt" or extension in HASH_COMMENTS:
        return "hash"
    if extension in CODE:
        return "code"
    if extension in TEXTS or os.path.basename(path) == "LICENSE":
        return "text"
    if first_line.startswith("#!"):
        return "hash"
    return None


def code_comments(lines):
    """Each line with only what its // or /* */ comments say, strings blanked."""
    out, inside = [], False
    for line in lines:
        line = STRING.sub('""', line)
        kept, i = [], 0
        while i < len(line):
            if inside:
                end = line.find("*/", i)
                if end == -1:
                    kept.append(line[i:])
                    break
                kept.append(line[i:end])
                inside, i = False, end + 2
            elif line.startswith("//", i):
                kept.append(line[i + 2:])
                break
            elif line.startswith("/*", i):
                inside, i = True, i + 2
            else:
                i += 1
        out.append(" ".join(kept))
    return out


def hash_comments(lines):
    """Each line with only its comment after a # that begins a word."""
    out = []
    for number, line in enumerate(lines):
        if number == 0 and line.startswith("#!"):
            out.append("")
            continue
        match = re.search(r"(^|\s)#", STRING.sub('""', line))
        out.append(line[match.end():] if match else "")
    return out


def exempt(token):
    if token.startswith(("/", "~", "$", "@", ".../")) or URL.match(token):
        return True
    if re.search(r"[$@{}*?<>%\[\]]", token) or PLACEHOLDER.search(token):
        return True
    parts = token.split("/")
    while parts and parts[0] in (".", ".."):
        parts = parts[1:]
    return (not parts or parts[0].startswith(BUILT_ROOTS) or "/".join(parts) in BUILT
            or token.endswith(BUILT_EXTENSIONS))


def stale_paths(source_dir):
    found = []
    for name in tracked_files(source_dir):
        path = os.path.join(source_dir, name)
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.read().split("\n")
        except UnicodeDecodeError:
            continue
        kind = kind_of(name, lines[0] if lines else "")
        if kind is None:
            continue
        if kind == "code":
            lines = code_comments(lines)
        elif kind == "hash":
            lines = hash_comments(lines)
        folder = os.path.dirname(path)
        for number, line in enumerate(lines, 1):
            line = URL.sub(" ", line)
            for token in TOKEN.findall(line):
                token = token.rstrip(".")
                if not EXTENSION.search(token) or exempt(token):
                    continue
                if not any(os.path.isfile(os.path.join(base, token)) for base in (source_dir, folder)):
                    found.append(f"{name}:{number}: {token}")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().split("\n\n")[-2])
    found = stale_paths(sys.argv[1])
    for line in found:
        print(line)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
