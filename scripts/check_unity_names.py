#!/usr/bin/env python3
"""Fails when two sources of one unity batch define the same name in an unnamed namespace.

In a batch the sources are one translation unit, so their unnamed namespaces are one namespace:
two helpers of one name either fail to compile or, when their parameters differ, silently
become overloads, and a call in one source can bind to the other source's helper. The batches
are read from the build tree (CMake's generated Unity/*.cxx files), so the check sees exactly
what the compiler sees; the names come from universal-ctags.
"""
import argparse
import collections
import pathlib
import re
import subprocess
import sys

INCLUDE = re.compile(r'^#include "(.+\.cpp)"$', re.M)
# Functions, variables and types. Aliases are left out: two of one name either name the same
# type (harmless) or fail to compile. Members, locals, parameters and prototypes are not
# definitions at namespace scope.
KINDS = "--kinds-c++=fvcsgu"
# GoogleTest's test macros read as function definitions.
MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P"}


def batch_sources(unity_file):
    return INCLUDE.findall(unity_file.read_text())


def unnamed_names(sources):
    """(name -> set of (enclosing namespace, source)) for names defined directly in an unnamed
    namespace; the enclosing namespace is the named one around it ("" at file level)."""
    out = subprocess.run(
        ["ctags", "-f", "-", "--fields=+sK", "--extras=-q", "--language-force=C++", KINDS, *sources],
        check=True, capture_output=True, text=True).stdout
    found = collections.defaultdict(set)
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) < 4 or fields[0].startswith("__anon") or fields[0] in MACROS:
            continue
        scope = next((f for f in fields[3:] if f.startswith("namespace:")), None)
        # Directly in an unnamed namespace: the innermost scope is one.
        if not scope:
            continue
        parts = scope.split(":", 1)[1].split("::")
        if parts[-1].startswith("__anon"):
            enclosing = "::".join(p for p in parts[:-1] if not p.startswith("__anon"))
            found[fields[0]].add((enclosing, fields[1]))
    return found


def visible_to_each_other(a, b):
    """Code in one enclosing namespace sees the unnamed namespace of the other when one
    namespace holds the other (or they are the same)."""
    return a == b or a.startswith(b + "::") or b.startswith(a + "::") or not a or not b


def clashing(where):
    sources = set()
    for i, (scope_a, src_a) in enumerate(where):
        for scope_b, src_b in where[i + 1:]:
            if src_a != src_b and visible_to_each_other(scope_a, scope_b):
                sources.update((src_a, src_b))
    return sorted(sources)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, type=pathlib.Path)
    args = parser.parse_args()
    batches = sorted(args.build.glob("**/CMakeFiles/*.dir/Unity/unity_*.cxx"))
    if not batches:
        print(f"no unity batches under {args.build}", file=sys.stderr)
        return 1
    clashes = []
    for batch in batches:
        sources = batch_sources(batch)
        if len(sources) < 2:
            continue
        for name, where in sorted(unnamed_names(sources).items()):
            if clash := clashing(sorted(where)):
                clashes.append((batch, name, clash))
    for batch, name, where in clashes:
        print(f"{batch.parent.parent.name}/{batch.name}: '{name}' in the unnamed namespaces of "
              + ", ".join(where))
    print(f"{len(batches)} batches checked, {len(clashes)} clashing names")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
