#!/usr/bin/env python3
"""Renders the built-in catalogue's pictures to a PNG contact sheet, to look at after changing them.

    scripts/catalogue_sheet.py dice /tmp/dice.png      the 108 dice options, a row a part, each fitted to
                                                       its tile as the game's example shows it, and per
                                                       theme six whole faces (option k of every part)
                                                       in the face box, to show where the parts sit
    scripts/catalogue_sheet.py pictures /tmp/pics.png  the 41 pictures, with their fill counts

The sheet is drawn by ImageMagick's `convert` from one drawing script (MVG); fills and lines are painted in
the catalogue's order (a fill after the lines before its "a", under the later ones), fills with the
non-zero rule as the program paints them.
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CATALOGUE = os.path.join(HERE, "..", "desktop", "src", "games", "pictures", "pictures.json")
TILE = 190
LABEL = 18
INK = "#1E1C1A"
FONT = subprocess.run(["fc-match", "-f", "%{file}", "sans"], capture_output=True, text=True).stdout.strip()


def colour(c):
    return "#%06X" % (c & 0xFFFFFF)


def pairs(flat):
    return list(zip(flat[0::2], flat[1::2]))


def fitted(pics):
    """Scale and offset that fit the union of the pictures into a tile, as the games show a picture."""
    pts = [xy for pic in pics for ln in pic["lines"] + [f["p"] for f in pic["fills"]] for xy in pairs(ln)]
    if not pts:
        return 1.0, 0.0, 0.0
    x0, y0 = min(p[0] for p in pts), min(p[1] for p in pts)
    w, h = max(p[0] for p in pts) - x0, max(p[1] for p in pts) - y0
    s = TILE * 0.86 / max(w, h, 1)
    return s, (TILE - w * s) / 2 - x0 * s, (TILE - h * s) / 2 - y0 * s


class Sheet:
    def __init__(self, cols, rows):
        self.w, self.h = cols * TILE, rows * (TILE + LABEL)
        self.ops = []

    def picture(self, pics, col, row, label, fit):
        """Draws one or more pictures (layered in order) into a tile."""
        ox, oy = col * TILE, row * (TILE + LABEL)
        s, dx, dy = fitted(pics) if fit else (TILE / 1000.0, 0.0, 0.0)

        def pt(x, y):
            return "%.1f,%.1f" % (ox + dx + x * s, oy + dy + y * s)

        self.ops.append("stroke #D0D0D0 stroke-width 1 fill none rectangle %d,%d %d,%d"
                        % (ox, oy, ox + TILE - 1, oy + TILE - 1))
        for pic in pics:
            drawn = 0

            def lines_to(n):
                nonlocal drawn
                for ln in pic["lines"][drawn:n]:
                    p = pairs(ln)
                    if len(p) >= 2:
                        self.ops.append("stroke %s stroke-width 1.6 stroke-linejoin round stroke-linecap round "
                                        "fill none polyline %s" % (INK, " ".join(pt(x, y) for x, y in p)))
                drawn = max(drawn, n)

            for f in pic["fills"]:
                lines_to(min(f["a"], len(pic["lines"])))
                p = pairs(f["p"])
                if len(p) >= 3:
                    self.ops.append("stroke none fill %s fill-rule nonzero polygon %s"
                                    % (colour(f["c"]), " ".join(pt(x, y) for x, y in p)))
            lines_to(len(pic["lines"]))
        text = label.replace("\\", "\\\\").replace("'", "\\'")
        self.ops.append("stroke none fill #333333 font '%s' font-size 12 text %d,%d '%s'" % (FONT, ox + 4, oy + TILE + 13, text))

    def write(self, out):
        with tempfile.NamedTemporaryFile("w", suffix=".mvg", delete=False, encoding="utf-8") as f:
            f.write("viewbox 0 0 %d %d\nfill white rectangle 0,0 %d,%d\n" % (self.w, self.h, self.w, self.h))
            f.write("\n".join(self.ops) + "\n")
            script = f.name
        try:
            subprocess.run(["convert", "mvg:" + script, out], check=True)
        finally:
            os.unlink(script)


def dice_sheet(doc, out):
    themes = doc["dice"]
    rows = sum(len(t["parts"]) + 1 for t in themes)
    sheet = Sheet(6, rows)
    row = 0
    for t in themes:
        for pi, part in enumerate(t["parts"]):
            for k, o in enumerate(part):
                sheet.picture([o["pic"]], k, row, "%s %d.%d %s" % (t["id"][:3], pi + 1, k + 1, o["n"]), True)
            row += 1
        for k in range(6):
            faces = [part[k]["pic"] for part in t["parts"] if k < len(part)]
            sheet.picture(faces, k, row, "%s: face %d" % (t["id"], k + 1), False)
        row += 1
    sheet.write(out)


def pictures_sheet(doc, out):
    pics = doc["pictures"]
    cols = 7
    sheet = Sheet(cols, (len(pics) + cols - 1) // cols)
    for i, p in enumerate(pics):
        sheet.picture([p], i % cols, i // cols, "%s (%d, %d fills)" % (p["t"], p["lv"], len(p["fills"])), True)
    sheet.write(out)
    print("%d pictures, %d fills" % (len(pics), sum(len(p["fills"]) for p in pics)))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("dice", "pictures"):
        sys.exit(__doc__)
    with open(CATALOGUE, encoding="utf-8") as f:
        doc = json.load(f)
    (dice_sheet if sys.argv[1] == "dice" else pictures_sheet)(doc, sys.argv[2])


if __name__ == "__main__":
    main()
