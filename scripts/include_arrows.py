#!/usr/bin/env python3
"""Counts the include arrows of desktop/src that run upwards: from a module to one listed above
it in the README's module table (the table lists the modules from the top floor down).

    scripts/include_arrows.py [--list] [ROOT]

prints the number of module pairs (a, b) where a source or header of module a includes a header
of module b and b stands above a in the table; --list names each pair with its includes.
"""
import collections
import glob
import os
import re
import sys


def table(readme):
    """The module table's rows in order: (module, folder or None)."""
    rows = []
    for line in readme.splitlines():
        m = re.match(r'^\| `([a-z_0-9]+)`[^|]*\|\s*([^|]+)\|', line)
        if m:
            folder = m.group(2).strip().strip('`').rstrip('/')
            rows.append((m.group(1), None if folder in ('—', '-') else folder))
    return rows


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), '..')
    rows = table(open(os.path.join(root, 'README.md'), encoding='utf-8').read())
    names = [n for n, _ in rows]
    rank = {n: i for i, n in enumerate(names)}
    by_folder = {f: n for n, f in rows if f}
    src = os.path.join(root, 'desktop', 'src')

    def module_of(path):
        rel = os.path.relpath(path, src)
        d = os.path.dirname(rel)
        while d:
            if d in by_folder:
                return by_folder[d]
            d = os.path.dirname(d)
        stem = os.path.splitext(os.path.basename(rel))[0]
        return stem if stem in rank else None

    files = glob.glob(os.path.join(src, '**', '*.h'), recursive=True) + glob.glob(
        os.path.join(src, '**', '*.cpp'), recursive=True)
    header_module = {os.path.basename(f): module_of(f) for f in files if f.endswith('.h')}
    unlisted = sorted({os.path.relpath(f, src) for f in files if module_of(f) is None})
    upward = collections.defaultdict(list)
    for f in files:
        a = module_of(f)
        if a is None:
            continue
        for inc in re.findall(r'^\s*#\s*include\s+"([^"]+)"', open(f, encoding='utf-8').read(), re.M):
            b = header_module.get(os.path.basename(inc))
            if b and b != a and rank[b] < rank[a]:
                upward[(a, b)].append(f'{os.path.relpath(f, src)} -> {inc}')
    print(f'{len(upward)} upward module pairs, {sum(len(v) for v in upward.values())} includes')
    if unlisted:
        print('sources of no module in the table:', ', '.join(unlisted))
    if '--list' in sys.argv:
        for (a, b), incs in sorted(upward.items(), key=lambda kv: (-len(kv[1]), kv[0])):
            print(f'{a} -> {b} ({len(incs)}): ' + '; '.join(incs))


if __name__ == '__main__':
    main()
