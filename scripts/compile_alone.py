#!/usr/bin/env python3
"""Checks that every header and source compiles on its own: with the build's flags, but without
the precompiled header and outside its unity batch, where the headers that the others bring in
would hide a missing include.

    scripts/compile_alone.py [--build DIR] [-j N] [--changed BASE]

The flags come from the build tree's compile_commands.json (configure first): a source takes
those of its batch, a header those of a source in its own folder (else of its library), and is
compiled as a source that includes only it. Only the front end runs (-fsyntax-only): a missing
include is a front-end error. --changed BASE checks only the files that differ from the commit
BASE (committed, staged, unstaged or new) and the files that include a changed header by name.
Prints each file that fails with its first errors and exits with 1 when one does.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LIBRARIES = ("core", "gpu", "desktop", "bench", "tests")
UNITY_MEMBER = re.compile(r'^#include "(.+\.cpp)"$', re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def own_files():
    """Every header and source of the libraries, the tests and the benchmarks that git knows."""
    out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", *LIBRARIES],
                         cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return sorted(ROOT / f for f in out.split() if f.endswith((".h", ".cpp")) and (ROOT / f).exists())


def changed_files(base, files):
    """The files that differ from `base`, and those that include a changed header."""
    names = set()
    for args in (["diff", "--name-only", base], ["ls-files", "--others", "--exclude-standard"]):
        out = subprocess.run(["git", *args], cwd=ROOT, check=True, capture_output=True, text=True).stdout
        names.update(out.split())
    changed = {ROOT / n for n in names}
    headers = {p.name for p in changed if p.suffix == ".h"}
    picked = set()
    for f in files:
        if f in changed:
            picked.add(f)
        elif headers and any(pathlib.Path(i).name in headers for i in INCLUDE.findall(f.read_text())):
            picked.add(f)
    return sorted(picked)


def without_pch_and_output(args):
    """The compile command's arguments without the precompiled header, the dependency file, the
    output and the input: what every file compiled alone shares."""
    out, i = [], 0
    while i < len(args):
        a = args[i]
        if a in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if a == "-include" and i + 1 < len(args) and "cmake_pch" in args[i + 1]:
            i += 2
            continue
        if a == "-Xclang" and i + 1 < len(args) and args[i + 1] in ("-include-pch", "-include"):
            i += 4
            continue
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch") or a.startswith("-include=") and "cmake_pch" in a:
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def flags_by_source(build):
    """(source path -> compile arguments without input and output), from the batches too."""
    entries = json.loads((build / "compile_commands.json").read_text())
    flags = {}
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        source = pathlib.Path(e["directory"], e["file"]).resolve()
        args = [a for a in without_pch_and_output(args) if pathlib.Path(e["directory"], a).resolve() != source]
        members = [source]
        if source.suffix == ".cxx" and source.parent.name == "Unity":
            members = [pathlib.Path(m).resolve() for m in UNITY_MEMBER.findall(source.read_text())]
        for m in members:
            flags.setdefault(m, (e["directory"], args))
    return flags


def flags_for_header(header, flags):
    """The flags of a source in the header's folder, else of the nearest folder above it within
    its library (a library's sources share their include folders)."""
    folder = header.parent
    while ROOT in folder.parents:
        near = sorted(s for s in flags if s.parent == folder)
        if near:
            return flags[near[0]]
        under = sorted(s for s in flags if folder in s.parents)
        if under:
            return flags[under[0]]
        folder = folder.parent
    return None


def compile_alone(path, flags):
    """None when `path` compiles alone, else the compiler's first lines."""
    if path.suffix == ".cpp":
        found = flags.get(path)
        if found is None:
            return "not in the build's compile commands: configure the build again"
        directory, args = found
        command, stdin = [*args, "-fsyntax-only", str(path)], None
    else:
        found = flags_for_header(path, flags)
        if found is None:
            return "no source of its library is in the build's compile commands"
        directory, args = found
        command, stdin = [*args, "-fsyntax-only", "-x", "c++", "-"], f'#include "{path}"\n'
    run = subprocess.run(command, cwd=directory, input=stdin, capture_output=True, text=True)
    if run.returncode == 0:
        return None
    return "\n".join(run.stderr.splitlines()[:12])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the configured build folder")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--changed", metavar="BASE", help="check only what changed since the commit BASE")
    opts = parser.parse_args()
    build = pathlib.Path(opts.build).resolve()
    if not (build / "compile_commands.json").exists():
        sys.exit(f"{build}/compile_commands.json is missing: configure the build first")
    flags = flags_by_source(build)
    files = own_files()
    if opts.changed:
        files = changed_files(opts.changed, files)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max(1, opts.jobs)) as pool:
        for path, error in zip(files, pool.map(lambda p: compile_alone(p, flags), files)):
            if error is not None:
                failed += 1
                print(f"--- {path.relative_to(ROOT)} does not compile alone:\n{error}\n", flush=True)
    print(f"{len(files) - failed} of {len(files)} files compile alone")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
