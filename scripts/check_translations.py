#!/usr/bin/env python3
"""Lists the UI texts in the code that a translation table lacks.

A UI text is a Dutch text literal in the sources (core/src, gpu/src, desktop/src and below) that
reaches a translation:
- passed to tr, trf, tr_static or lookup, or as either form of a count to trn, or as an error (std::unexpected), also as one side of
  a choice (`c ? "a" : "b"`);
- passed to a function that hands its text parameter on, unchanged, to one of those (a toast, a
  heading, a button helper); such functions are found in the sources, so a new helper needs no
  entry here;
- passed to a function that keeps it for a translated display (KEEPERS: menu entries);
- marked at its definition with uitext::nl("...") or uitext::nl_in("context", "...");
- a text field of a table the screens translate (TABLES), or any literal of a file of texts
  (TEXT_FILES: the lessons);
- a text of a JSON catalogue the games show (JSON_CATALOGUES: the pictures, scenes, dice and
  techniques).
A text with a context (tr_in, uitext::nl_in, a table with a context) is keyed by context +
U+0004 + text, so that one Dutch word can have two translations ("Delen": divide or share).
Every UI text must have an entry in the main or the supplement table of English, German and
French (desktop/i18n/<lang>.json and <lang>-supplement.json), with the same placeholders as the
Dutch text. A table that the program would ignore whole (not a JSON object of texts), a table
or text file that is not found, and a Dutch text handed to an ImGui widget untranslated are
problems as well. Exits 1 and prints the missing entries, ready to be filled in, when one lacks;
exits 0 otherwise.

With --dutch-words it prints instead, one a line in lower case, the words that only the Dutch
texts use: the words of the UI texts above that no translation of any of the three languages has.
A word of them on a screen in English, German or French is Dutch that reached the screen.

    check_translations.py [--root DIR] [--dutch-words]
"""

import argparse
import json
import os
import re
import sys

LANGUAGES = ("en", "de", "fr")
SOURCE_DIRS = ("core/src", "gpu/src", "desktop/src")
SOURCE_EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")

LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')
PLACEHOLDER = re.compile(r"%\d+\$[sd]")
# A letter of any script; "%1$s" and the like do not count.
LETTER = re.compile(r"[^\W\d_]")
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
    return literal_bytes(body).decode("utf-8")


def literal_bytes(body):
    """The bytes of a C++ string literal's body (UTF-8 source, C++ escapes)."""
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
    return bytes(out)


def strip_comments(source):
    """Blanks out comments, keeping string literals and line numbers."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)

    def blank(m):
        s = m.group(0)
        if s.startswith("/"):
            return re.sub(r"[^\n]", " ", s)
        return s

    return pattern.sub(blank, source)


def mask_literals(source):
    """The source with the insides of string and character literals filled in, same length."""
    pattern = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'')
    return pattern.sub(lambda m: m.group(0)[0] + "x" * (len(m.group(0)) - 2) + m.group(0)[-1], source)


OPEN = {"(": ")", "[": "]", "{": "}"}
CLOSE = {")", "]", "}"}


def closing(masked, at):
    """The index of the bracket that closes the one at `at`, or -1."""
    depth = 0
    for i in range(at, len(masked)):
        c = masked[i]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
            if depth == 0:
                return i
    return -1


def split_arguments(masked, begin, end):
    """(start, end) of each top-level, comma-separated piece of masked[begin:end]."""
    pieces = []
    depth = 0
    start = begin
    for i in range(begin, end):
        c = masked[i]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
        elif c == "," and depth == 0:
            pieces.append((start, i))
            start = i + 1
    if masked[begin:end].strip():
        pieces.append((start, end))
    return pieces


STRING_LIST = r'(?:(?:u8)?"(?:[^"\\\n]|\\.)*"\s*)+'
WHOLE_LITERAL = re.compile(r'\s*(' + STRING_LIST + r')\s*$')


def literal_texts(argument):
    """The texts an argument expression can be, as far as they are literals: a literal, or the
    literal sides of a choice (`c ? "a" : "b"`)."""
    m = WHOLE_LITERAL.match(argument)
    if m:
        return [join_literals(m.group(1))]
    masked = mask_literals(argument)
    depth = 0
    question = -1
    for i, c in enumerate(masked):
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
        elif depth == 0 and c == "?" and question < 0:
            question = i
        elif depth == 0 and c == ":" and question >= 0 and masked[i - 1] != ":" and masked[i + 1:i + 2] != ":":
            return literal_texts(argument[question + 1:i]) + literal_texts(argument[i + 1:])
    return []


def join_literals(literals):
    # One character may be split over adjacent literals ("\\xe2\\x80" "\\xa6").
    return b"".join(literal_bytes(b) for b in LITERAL.findall(literals)).decode("utf-8", "replace")


# The functions that translate an argument (by its position). The first ones are the
# translation module's own; the rest are found in the sources: a function that hands a text
# parameter of its own on, unchanged, to a translating function translates it as well.
BASE_TRANSLATORS = {"tr": {0}, "trf": {0}, "trn": {1, 2}, "tr_static": {0}, "lookup": {1}, "nl": {0},
                    # Errors are Dutch user texts, translated where they are shown.
                    "unexpected": {0}}
# Texts with a context: (context position, text position). The key is context + U+0004 + text.
CONTEXT_TRANSLATORS = {"tr_in": (0, 1), "tr_in_static": (0, 1), "nl_in": (0, 1)}
CONTEXT_MARK = "\x04"
# The context of the form of one of a count (trn) where both Dutch forms read the same.
PLURAL_ONE_CONTEXT = "één"
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype",
            "static_assert", "requires", "noexcept", "throw", "new", "delete", "operator", "defined"}
NAME_BEFORE_PAREN = re.compile(r'(?<![\w])(~?[A-Za-z_]\w*)\s*\(')
LAMBDA = re.compile(r'(?<![\w])(?:auto|const\s+auto)\s*&?\s*([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]\s*\(')
TEXT_PARAMETER = re.compile(r'string_view|std::string|char\s*\*|auto')


def parameter_names(masked, begin, end):
    """Position -> name of the text-like parameters in masked[begin:end]."""
    names = {}
    for index, (s, e) in enumerate(split_arguments(masked, begin, end)):
        piece = masked[s:e].split("=")[0]
        m = re.search(r'([A-Za-z_]\w*)\s*(?:\[\s*\])?\s*$', piece)
        if m and TEXT_PARAMETER.search(piece[:m.start()]):
            names[index] = m.group(1)
    return names


def definitions(masked):
    """(name, {position: parameter}, body start, body end, is lambda) of each function or named
    lambda."""
    found = []
    starts = [(m.group(1), m.end() - 1, False) for m in NAME_BEFORE_PAREN.finditer(masked)
              if m.group(1) not in KEYWORDS]
    starts += [(m.group(1), m.end() - 1, True) for m in LAMBDA.finditer(masked)]
    for name, paren, is_lambda in starts:
        close = closing(masked, paren)
        if close < 0:
            continue
        after = re.match(r'\s*(?:const\b\s*|noexcept\b\s*|override\b\s*|mutable\b\s*|->\s*[\w:<>,\s*&]+?)*\{',
                         masked[close + 1:close + 400])
        if not after:
            continue
        params = parameter_names(masked, paren + 1, close)
        if not params:
            continue
        body = close + after.end() - 1
        body_end = closing(masked, body)
        if body_end > 0:
            found.append((name, params, body, body_end, is_lambda))
    return found


def calls(masked, names):
    """(name, open paren, close paren) of each call of one of `names`."""
    out = []
    for m in NAME_BEFORE_PAREN.finditer(masked):
        if m.group(1) in names:
            paren = m.end() - 1
            close = closing(masked, paren)
            if close > 0:
                out.append((m.group(1), paren, close))
    return out


def read_sources(root):
    sources = []
    for sub in SOURCE_DIRS:
        top = os.path.join(root, sub)
        for folder, _, files in sorted(os.walk(top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    source = strip_comments(f.read())
                sources.append((os.path.relpath(path, root), source, mask_literals(source)))
    return sources


def namespaces(masked):
    """(start, end, name) of each named namespace block, outermost name only ("adjust" for
    adjust::detail)."""
    out = []
    for m in re.finditer(r'(?<![\w])namespace\s+(\w+)(?:::\w+)*\s*\{', masked):
        out.append((m.end() - 1, closing(masked, m.end() - 1), m.group(1)))
    return out


def namespace_at(blocks, at):
    """The outermost named namespace around position `at`, or ""."""
    for start, end, name in blocks:
        if start < at < end:
            return name
    return ""


def handed_on(argument):
    """The variable an argument hands on unchanged: `text`, `std::move(text)`,
    `std::string(text)`, `text.c_str()`..."""
    while True:
        m = re.match(r'^(?:std::move|std::string|std::string_view|std::forward<[^<>]*>)\s*\((.*)\)$', argument, re.S)
        if m:
            argument = m.group(1).strip()
            continue
        m = re.match(r'^(.*?)\s*\.\s*(?:c_str|data)\s*\(\s*\)$', argument, re.S)
        if m:
            argument = m.group(1).strip()
            continue
        return argument


def find_translators(sources):
    """The functions that translate an argument: {scope: {name: positions}}. The scope is ""
    for functions a header declares, else the file: a lambda, or a function no header names,
    is called only in the file that defines it."""
    declared = set()
    for path, _, masked in sources:
        if path.endswith((".h", ".hpp")):
            blocks = namespaces(masked)
            declared.update((namespace_at(blocks, m.start()), m.group(1))
                            for m in NAME_BEFORE_PAREN.finditer(masked))
    translators = {"": {k: set(v) for k, v in BASE_TRANSLATORS.items()}}
    defs = []
    for path, _, masked in sources:
        blocks = namespaces(masked)
        for name, params, body, body_end, is_lambda in definitions(masked):
            local = is_lambda or (not path.endswith((".h", ".hpp")) and
                                  (namespace_at(blocks, body), name) not in declared)
            defs.append((path, masked, name, params, body, body_end, path if local else ""))

    def known(path):
        names = dict(translators[""])
        for where, name, positions in KEEPERS:
            if path.startswith(where):
                names[name] = names.get(name, set()) | positions
        for name, positions in translators.get(path, {}).items():
            names[name] = names.get(name, set()) | positions
        return names

    changed = True
    while changed:
        changed = False
        for path, masked, name, params, body, body_end, scope in defs:
            if name in BASE_TRANSLATORS or name in CONTEXT_TRANSLATORS:
                continue
            body_text = masked[body:body_end]
            names = known(path)
            for callee, paren, close in calls(body_text, set(names)):
                pieces = split_arguments(body_text, paren + 1, close)
                for index in sorted(names[callee]):
                    if index >= len(pieces):
                        continue
                    argument = body_text[pieces[index][0]:pieces[index][1]].strip()
                    argument = handed_on(argument)
                    for position, parameter in params.items():
                        own = translators.setdefault(scope, {}).setdefault(name, set())
                        if argument == parameter and position not in own:
                            own.add(position)
                            changed = True
    return translators, known


# Functions that keep a text for later, translated where it is shown (menu entries, sheet
# rows): (the sources they are called in, name, argument positions).
KEEPERS = [
    ("desktop/src/menu/", "item", {0}),
    ("desktop/src/menu/", "caption", {0}),
    ("desktop/src/menu/", "submenu", {0}),
    ("desktop/src/menu/", "waiting", {0, 1}),
    ("desktop/src/menu/", "hinted", {1}),
    ("desktop/src/tablet/tablet_sheets.cpp", "caption", {0}),
    ("desktop/src/tablet/tablet_sheets.cpp", "item", {0}),
    ("desktop/src/tablet/tablet_sheets.cpp", "queues", {0}),
    ("desktop/src/tablet/tablet_sheets.cpp", "tool_entry", {0}),
    # The file dialogs translate the title where they show it.
    ("desktop/src/", "pick_folder", {0}),
]

# Tables whose texts are shown translated: (file, table name, the row fields that are texts,
# context). A row is one braced element of the table's initialiser; fields None means the
# elements are the texts themselves. A table that is not found is a problem, so that a rename
# cannot hide its texts.
TABLES = [
    ("core/src/brush_presets.cpp", "PRESETS", (1, 2), None),
    ("desktop/src/layers/layers_blend.cpp", "BLENDS", (0,), "mengmodus"),
    ("desktop/src/layers/layers.h", "PAPERS", (0,), None),
    ("gpu/src/engine_edit.cpp", "ADJUST_TITLES", None, None),
    ("desktop/src/ui/ui_toolpanel.cpp", "BUTTONS", (0, 1), None),
    ("desktop/src/ui/ui_toolpanel.cpp", "TOGGLES", (0, 1), None),
    ("desktop/src/ui/ui_level.cpp", "LEVELS", (0, 1), None),
    ("desktop/src/ui/ui_newdrawing.cpp", "PRESETS", (0,), None),
    ("desktop/src/ui/ui_windows.cpp", "HELP", (0, 1), None),
    ("desktop/src/ui/ui_aids.cpp", "KINDS", (0, 1), None),
    ("desktop/src/ui/ui_more.cpp", "NAVIGATION", (0,), None),
    ("desktop/src/tablet/tablet_sheets.cpp", "ACTION_TABS", None, None),
    ("desktop/src/tablet/tablet_settings.cpp", "WORDS", None, None),
    ("desktop/src/tablet/tablet_extras_table.cpp", "EXTRAS_GROUPS", (1,), None),
    ("desktop/src/tablet/tablet_extras_table.cpp", "EXTRA_ROWS", (2, 3), None),
    ("desktop/src/extras/extras.h", "BALLOON_LABELS", None, None),
    ("desktop/src/menu/menu.cpp", "BAR_MENUS", (0,), None),
    ("desktop/src/menu/menu_drawing.cpp", "TURNS", (0,), None),
    ("desktop/src/quickmenu/quickmenu.cpp", "CATALOGUE", (2,), None),
    ("desktop/src/custombrush/custombrush_params.cpp", "SHAPE_ROWS", (0,), None),
    ("desktop/src/custombrush/custombrush_params.cpp", "VARIATION_ROWS", (0,), None),
    ("desktop/src/custombrush/custombrush_params.cpp", "TAPER_ROWS", (0,), None),
    ("desktop/src/custombrush/custombrush_params.cpp", "WET_ROWS", (0,), None),
    ("desktop/src/custombrush/custombrush_params.cpp", "PEN_ROWS", (0,), None),
    ("desktop/src/custombrush/custombrush_params.cpp", "SIZE_ROWS", (0,), None),
    ("desktop/src/custombrush/custombrush_params.cpp", "PARAM_SECTIONS", (0,), None),
    ("desktop/src/export/export_timelapse_dialog.cpp", "ROWS", (0,), None),
    ("desktop/src/export/export_names.cpp", "rows", (1, 2), None),
    ("desktop/src/stickers/stickers_ui.cpp", "CATEGORIES", (0,), None),
    ("desktop/src/palettes/palettes_builtin.cpp", "BUILTINS", (0,), None),
    ("desktop/src/docs/docs_dialog.cpp", "rows", (0, 1), None),
    ("desktop/src/toolsearch/toolsearch_table.cpp", "TABLE", (0, 1), None),
    ("desktop/src/ui/ui_texttool.cpp", "ALIGN", None, "uitlijning"),
    ("desktop/src/adjust/adjust_table.cpp", "TONES", None, "aanpassing"),
    ("desktop/src/adjust/adjust_table.cpp", "CHANNELS", None, "aanpassing"),
    ("desktop/src/brushpanel/brushpanel_ui.cpp", "STEADY", None, "sterkte"),
    ("desktop/src/colorpanel/colorpanel_mixing.cpp", "HOVER", None, None),
    ("desktop/src/custombrush/custombrush_params.cpp", "BUILTIN_CHOICES", (1,), None),
    ("desktop/src/text/text_fonts.cpp", "CATEGORIES", (0,), None),
    # The games' subjects and prompts: shown translated, kept in Dutch as the game's state.
    ("desktop/src/games/logic/logic_words.cpp", "EASY", None, None),
    ("desktop/src/games/logic/logic_words.cpp", "HARD", None, None),
    ("desktop/src/games/logic/logic_words.cpp", "SUBJECTS", None, None),
    ("desktop/src/games/logic/logic_words.cpp", "SILLY", None, None),
]
# JSON catalogues whose texts are shown translated: (file, paths). A path names the members
# from the top down; an array on the way stands for each of its elements. A catalogue that is
# not found, or a path that finds no text, is a problem.
JSON_CATALOGUES = [
    ("desktop/src/games/pictures/pictures.json",
     (("pictures", "t"), ("scenes", "t"), ("dice", "name"), ("dice", "parts", "n"), ("techs", "name"),
      ("techs", "tip"))),
]
# Files made of texts only, apart from their code: every literal in them is shown translated.
TEXT_FILES = [
    "desktop/src/adjust/adjust_table.cpp",
    # The lessons: titles, levels, introductions, step titles and step texts.
    "core/src/lesson/table_figures.cpp",
    "core/src/lesson/table_illusions.cpp",
    "core/src/lesson/extra/extra_anatomy.cpp",
    "core/src/lesson/extra/extra_animals.cpp",
    "core/src/lesson/extra/extra_face.cpp",
    "core/src/lesson/extra/extra_landscapes.cpp",
    "core/src/lesson/extra/extra_nature.cpp",
    "core/src/lesson/extra/extra_objects.cpp",
    "core/src/lesson/extra/extra_pictures.cpp",
    "core/src/lesson/extra/extra_realism.cpp",
    "core/src/lesson/extra/extra_shading.cpp",
    "core/src/lesson/extra/extra_vanishing_points.cpp",
    "core/src/lesson/extra/extra_warmups.cpp",
]


def table_rows(masked, name):
    """(start, end) of each element of the initialiser of table `name`, or None."""
    m = re.search(r'(?<![\w])' + re.escape(name) + r'\b[^;{}()]*?=\s*\{', masked)
    if not m:
        m = re.search(r'(?<![\w])' + re.escape(name) + r'\s*(?:\[[^\]]*\])?\s*\{', masked)
    if not m:
        return None
    brace = m.end() - 1
    rows = split_arguments(masked, brace + 1, closing(masked, brace))
    # std::array's double braces: one element that is itself the list of rows.
    while len(rows) == 1 and masked[rows[0][0]:rows[0][1]].strip().startswith("{"):
        s = masked.index("{", rows[0][0])
        inner = split_arguments(masked, s + 1, closing(masked, s))
        if not any(masked[a:b].strip().startswith("{") for a, b in inner):
            break
        rows = inner
    return rows


def table_texts(source, masked, name, fields):
    rows = table_rows(masked, name)
    if rows is None:
        return None
    out = []
    for a, b in rows:
        element = masked[a:b].strip()
        if fields is None:
            out += [(t, a) for t in literal_texts(source[a:b])]
            continue
        if not element.startswith("{"):
            continue
        s = masked.index("{", a)
        pieces = split_arguments(masked, s + 1, closing(masked, s))
        for index in fields:
            if index < len(pieces):
                out += [(t, pieces[index][0]) for t in literal_texts(source[pieces[index][0]:pieces[index][1]])]
    return out


def extract(root, missing_tables):
    """(text, "file:line") for every literal text that reaches a translation function."""
    sources = read_sources(root)
    _, known = find_translators(sources)
    found = []
    for path, source, masked in sources:
        translators = known(path)
        names = set(translators) | set(CONTEXT_TRANSLATORS)
        for name, paren, close in calls(masked, names):
            pieces = split_arguments(masked, paren + 1, close)
            line = source.count("\n", 0, paren) + 1
            where = "%s:%d" % (path, line)
            if name == "trn" and len(pieces) > 2:
                # Two forms that read the same in Dutch: the form of one is keyed in its context.
                many = literal_texts(source[pieces[2][0]:pieces[2][1]])
                for text in literal_texts(source[pieces[1][0]:pieces[1][1]]):
                    found.append(((PLURAL_ONE_CONTEXT + CONTEXT_MARK if text in many else "") + text, where))
                found += [(text, where) for text in many]
                continue
            if name in CONTEXT_TRANSLATORS:
                c, t = CONTEXT_TRANSLATORS[name]
                if max(c, t) >= len(pieces):
                    continue
                contexts = literal_texts(source[pieces[c][0]:pieces[c][1]])
                texts = literal_texts(source[pieces[t][0]:pieces[t][1]])
                for context in contexts:
                    for text in texts:
                        found.append((context + CONTEXT_MARK + text, where))
                continue
            for index in sorted(translators[name]):
                if index < len(pieces):
                    for text in literal_texts(source[pieces[index][0]:pieces[index][1]]):
                        found.append((text, where))
    by_path = {path: (source, masked) for path, source, masked in sources}
    # A tree without the translation module is a part of one (a test's): the files it lacks
    # are not missing.
    whole = os.path.exists(os.path.join(root, "desktop", "src", "i18n.cpp"))
    for path, name, fields, context in TABLES:
        if path not in by_path:
            if whole:
                missing_tables.append("%s: file of table %s not found" % (path, name))
            continue
        source, masked = by_path[path]
        texts = table_texts(source, masked, name, fields)
        if texts is None:
            missing_tables.append("%s: table %s not found" % (path, name))
            continue
        for text, at in texts:
            where = "%s:%d" % (path, source.count("\n", 0, at) + 1)
            found.append(((context + CONTEXT_MARK if context else "") + text, where))
    for path in TEXT_FILES:
        if path not in by_path:
            if whole:
                missing_tables.append("%s: text file not found" % path)
            continue
        source, masked = by_path[path]
        for m in re.finditer(r'(?:"x*"\s*)+', masked):
            if re.match(r'\s*#', masked[masked.rfind("\n", 0, m.start()) + 1:m.start()]):
                continue  # an #include
            found.append((join_literals(source[m.start():m.end()]),
                          "%s:%d" % (path, source.count("\n", 0, m.start()) + 1)))
    for path, members in JSON_CATALOGUES:
        texts = catalogue_texts(root, path, members, missing_tables)
        found += [(text, path) for text in texts]
    return found


def catalogue_texts(root, path, members, problems):
    """The texts at `members` of the JSON catalogue `path`."""
    full = os.path.join(root, path)
    if not os.path.exists(full):
        if os.path.exists(os.path.join(root, "desktop", "src", "i18n.cpp")):
            problems.append("%s: catalogue not found" % path)
        return []
    try:
        with open(full, encoding="utf-8") as f:
            doc = json.load(f)
    except ValueError as e:
        problems.append("%s: catalogue is not JSON: %s" % (path, e))
        return []
    out = []
    for member in members:
        values = [doc]
        for name in member:
            step = []
            for v in values:
                while isinstance(v, list) and v and all(isinstance(x, list) for x in v):
                    v = [x for inner in v for x in inner]
                for x in (v if isinstance(v, list) else [v]):
                    if isinstance(x, dict) and name in x:
                        step.append(x[name])
            values = step
        texts = [v for v in values if isinstance(v, str)]
        if not texts:
            problems.append("%s: no texts at %s" % (path, ".".join(member)))
        out += texts
    return out


# ImGui widgets that show their first argument as it is: a text with letters there (before a
# "##" id) reaches the screen in Dutch.
IMGUI_SHOWN = re.compile(
    r'ImGui::(?:Begin|Button|SmallButton|Checkbox|RadioButton|Selectable|MenuItem|BeginMenu|'
    r'SliderFloat|SliderInt|DragFloat|DragInt|InputText|Combo|BeginCombo|CollapsingHeader|TreeNode|'
    r'Text|TextUnformatted|TextWrapped|TextDisabled|LabelText|SetTooltip|BeginTabItem)\s*\(\s*(' +
    STRING_LIST + r')\s*[,)]')


# The same widgets with a format: a literal (or the literal sides of a choice) for its "%s".
IMGUI_FORMATTED = re.compile(
    r'ImGui::(?:Text|TextUnformatted|TextWrapped|TextDisabled|SetTooltip|LabelText)\s*\(\s*"%s"\s*,')


def untranslated(root):
    """("file:line", text) of each Dutch text handed to an ImGui widget as it is."""
    out = []
    for path, source, masked in read_sources(root):
        for m in IMGUI_FORMATTED.finditer(source):
            if masked[m.start():m.start() + 7] != "ImGui::":
                continue
            paren = source.index("(", m.start())
            close = closing(masked, paren)
            pieces = split_arguments(masked, paren + 1, close)
            if len(pieces) < 2:
                continue
            for text in literal_texts(source[pieces[1][0]:pieces[1][1]]):
                if LETTER.search(PLACEHOLDER.sub("", text)):
                    out.append(("%s:%d" % (path, source.count("\n", 0, m.start()) + 1), text))
        for m in IMGUI_SHOWN.finditer(source):
            if masked[m.start():m.start() + 7] != "ImGui::":
                continue
            text = join_literals(m.group(1))
            shown = text.split("##")[0]
            if text.startswith("%s") or not LETTER.search(PLACEHOLDER.sub("", shown)):
                continue
            out.append(("%s:%d" % (path, source.count("\n", 0, m.start()) + 1), text))
    return out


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


# A word: letters of any script, with an apostrophe inside ("z'n", "l'image").
WORD = re.compile(r"[^\W\d_]+(?:['’][^\W\d_]+)*")


def words_of(text):
    """The lower-case words of a text, its placeholders left out."""
    return {w.lower() for w in WORD.findall(PLACEHOLDER.sub(" ", text))}


def dutch_only_words(root):
    """The words of the Dutch UI texts that no translation uses, sorted."""
    tables, _ = load_tables(root)
    translated = set()
    for lang in LANGUAGES:
        for text in tables[lang].values():
            translated |= words_of(text)
    dutch = set()
    for text, _ in extract(root, []):
        dutch |= words_of(text.split(CONTEXT_MARK)[-1])
    return sorted(dutch - translated)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--dutch-words", action="store_true")
    arguments = parser.parse_args()
    root = arguments.root
    if arguments.dutch_words:
        for word in dutch_only_words(root):
            print(word)
        return 0
    tables, ignored = load_tables(root)
    problems = 0
    for path, reason in ignored:
        print("%s: the program ignores this whole table: %s" % (path, reason))
        problems += 1
    seen = set()
    missing_tables = []
    for text, where in extract(root, missing_tables):
        # A text without letters ("+", "🗙", "1:1") reads the same in every language.
        if text in seen or not LETTER.search(PLACEHOLDER.sub("", text.split(CONTEXT_MARK)[-1])):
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
    for where, text in untranslated(root):
        print("%s: shown untranslated: %s" % (where, json.dumps(text, ensure_ascii=False)))
        problems += 1
    for problem in missing_tables:
        print(problem)
        problems += 1
    print("%d texts checked, %d problems" % (len(seen), problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
