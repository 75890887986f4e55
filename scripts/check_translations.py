#!/usr/bin/env python3
"""Lists the UI texts in the code that a translation table lacks.

Every Dutch text literal passed to tr, trf, tr_static or tr_noop (or as the text of lookup) in the sources (core/src, gpu/src,
desktop/src and below) must have an entry in the main or the supplement table of English,
German and French (desktop/i18n/<lang>.json and <lang>-supplement.json), with the same
placeholders as the Dutch text. A table that the program would ignore whole (not a JSON
object of texts) is a problem as well. Exits 1 and prints the missing entries, ready to be filled
in, when one lacks; exits 0 otherwise.

    check_translations.py [--root DIR]
"""

import argparse
import json
import os
import re
import sys

LANGUAGES = ("en", "de", "fr")
SOURCE_DIRS = ("core/src", "gpu/src", "desktop/src")
SOURCE_EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")

# A call of tr/trf/tr_static whose first argument is one or more adjacent string literals.
CALL = re.compile(
    r'(?<![\w.>])(?:i18n::)?(tr|trf|tr_static|tr_noop)\s*\(\s*((?:(?:u8)?"(?:[^"\\\n]|\\.)*"\s*)+)')
# lookup(<language>, "text"): the language is a plain expression without commas.
LOOKUP = re.compile(
    r'(?<![\w.>])(?:i18n::)?lookup\s*\(\s*[\w:().]*\s*,\s*((?:(?:u8)?"(?:[^"\\\n]|\\.)*"\s*)+)')
LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')
PLACEHOLDER = re.compile(r"%\d+\$[sd]")
SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f",
                  "v": "\v", "\\": "\\", '"': '"', "'": "'", "?": "?"}


def key_name(text):
    """"t_" + FNV-1a 64 of the text's UTF-16 code units in lower-case hex."""
    h = 0xCBF29CE484222325
    data = text.encode("utf-16-le", "surrogatepass")
    for i in range(0, len(data), 2):
        h ^= data[i] | (data[i + 1] << 8)
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "t_%x" % h


def decode_literal(body):
    """The text of a C++ string literal's body (UTF-8 source, C++ escapes)."""
    out = bytearray()
    i = 0
    raw = body.encode("utf-8")
    while i < len(raw):
        c = chr(raw[i])
        if c != "\\":
            out.append(raw[i])
            i += 1
            continue
        e = chr(raw[i + 1])
        if e in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[e].encode()
            i += 2
        elif e == "x":
            m = re.match(rb"[0-9a-fA-F]+", raw[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif e in "uU":
            n = 4 if e == "u" else 8
            out += chr(int(raw[i + 2:i + 2 + n], 16)).encode("utf-8")
            i += 2 + n
        elif e in "01234567":
            m = re.match(rb"[0-7]{1,3}", raw[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            raise ValueError("unknown escape \\" + e)
    return out.decode("utf-8")


def strip_comments(source):
    """Blanks out comments, keeping string literals and line numbers."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)

    def blank(m):
        s = m.group(0)
        if s.startswith("/"):
            return re.sub(r"[^\n]", " ", s)
        return s

    return pattern.sub(blank, source)


def extract(root):
    """(text, "file:line") for every literal text passed to the translation functions."""
    found = []
    for sub in SOURCE_DIRS:
        top = os.path.join(root, sub)
        for folder, _, files in sorted(os.walk(top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    source = strip_comments(f.read())
                calls = [(m, m.group(2)) for m in CALL.finditer(source)]
                calls += [(m, m.group(1)) for m in LOOKUP.finditer(source)]
                for m, literals in sorted(calls, key=lambda c: c[0].start()):
                    text = "".join(decode_literal(b) for b in LITERAL.findall(literals))
                    line = source.count("\n", 0, m.start()) + 1
                    found.append((text, "%s:%d" % (os.path.relpath(path, root), line)))
    return found


def reject_constant(name):
    raise ValueError("%s is not JSON" % name)


def load_tables(root):
    """The merged tables, and the tables the program would ignore whole, with the reason."""
    tables = {}
    ignored = []
    for lang in LANGUAGES:
        merged = {}
        for suffix in ("", "-supplement"):
            path = os.path.join(root, "desktop", "i18n", lang + suffix + ".json")
            # The program drops a table that is not a JSON object of texts altogether.
            try:
                with open(path, encoding="utf-8") as f:
                    table = json.load(f, parse_constant=reject_constant)
                if not isinstance(table, dict):
                    raise ValueError("not a JSON object")
                bad = [k for k, v in table.items() if not isinstance(v, str)]
                if bad:
                    raise ValueError("%s is not a text" % bad[0])
            except ValueError as e:
                ignored.append((os.path.relpath(path, root), str(e)))
                continue
            for k, v in table.items():
                merged.setdefault(k, v)
        tables[lang] = merged
    return tables, ignored


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    root = parser.parse_args().root
    tables, ignored = load_tables(root)
    problems = 0
    for path, reason in ignored:
        print("%s: the program ignores this whole table: %s" % (path, reason))
        problems += 1
    seen = set()
    for text, where in extract(root):
        if text in seen or not text:
            continue
        seen.add(text)
        key = key_name(text)
        wanted = sorted(PLACEHOLDER.findall(text))
        for lang in LANGUAGES:
            translation = tables[lang].get(key)
            if translation is None:
                print("%s: %s lacks %s (%s): %s" % (where, lang, key, json.dumps(text, ensure_ascii=False),
                      json.dumps({key: text}, ensure_ascii=False)[1:-1]))
                problems += 1
            elif sorted(PLACEHOLDER.findall(translation)) != wanted:
                print("%s: %s %s has other placeholders than %s" % (where, lang, key,
                      json.dumps(text, ensure_ascii=False)))
                problems += 1
    print("%d texts checked, %d problems" % (len(seen), problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
