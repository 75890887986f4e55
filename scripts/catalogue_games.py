"""The game catalogue's other sections: the painting techniques and technique scenes of the copy
game's master variant, and the dice themes (their option pictures are drawn in catalogue_dice.py).

Imported by make_pictures.py, which writes the one catalogue document. Coordinates lie in the
shared 1000 x 1000 box; colours are 0xAARRGGBB written as signed 32-bit numbers.
"""
import math

import catalogue_dice


def argb(v):
    return v - (1 << 32) if v >= (1 << 31) else v


def r1(v):
    return round(v, 1)


def flat(points):
    return [r1(c) for xy in points for c in xy]


def ellipse_pts(cx, cy, rx, ry, n=61, turn=0.0, about=None):
    """A closed outline of n points (n - 1 segments), the last point equal to the first."""
    pts = []
    for i in range(n - 1):
        t = 2 * math.pi * i / (n - 1)
        pts.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
    if turn:
        ox, oy = about or (cx, cy)
        c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
        pts = [(ox + (x - ox) * c - (y - oy) * s, oy + (x - ox) * s + (y - oy) * c) for x, y in pts]
    return pts + pts[:1]


def rect_pts(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)]


def fit_box(pts, x0, x1, y0, y1):
    """Scales an outline so that its box is exactly x0..x1 by y0..y1."""
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    ax, bx, ay, by = min(xs), max(xs), min(ys), max(ys)
    return [(x0 + (x - ax) / (bx - ax) * (x1 - x0), y0 + (y - ay) / (by - ay) * (y1 - y0)) for x, y in pts]


def ground(count, top, bottom, wave, phase=0.0):
    """A closed hill or horizon over the full width: count points in all, top edge from x 0 to 1000."""
    n = count - 3
    pts = []
    for i in range(n):
        x = 1000.0 * i / (n - 1)
        pts.append((x, top + wave * (1 - math.cos(2 * math.pi * (x / 1000.0 * 1.3 + phase))) / 2))
    pts = [(x, top + (y - min(p[1] for p in pts))) for x, y in pts]
    return pts + [(1000.0, bottom), (0.0, bottom), pts[0]]


def petal(cx, cy, length, width, angle, n=30):
    """A pointed petal from the centre outward in the direction `angle` (degrees, 0 up, clockwise)."""
    half = n // 2
    side = [(length * i / (half - 1), width * math.sin(math.pi * i / (half - 1))) for i in range(half)]
    outline = side + [(d, -w) for d, w in reversed(side)]
    a = math.radians(angle)
    ux, uy = math.sin(a), -math.cos(a)
    return [(cx + d * ux - w * uy, cy + d * uy + w * ux) for d, w in outline]


def item(points, fill=None, grad=None, op=None, blur=None, radial=False, mul=False, tex=False, stroke=True):
    out = {"p": flat(points)}
    if fill is not None:
        out["fill"] = argb(fill)
    if grad is not None:
        out["grad"] = [argb(grad[0]), argb(grad[1])]
    if op is not None:
        out["op"] = op
    if blur is not None:
        out["blur"] = blur
    if radial:
        out["radial"] = True
    if mul:
        out["mul"] = True
    if tex:
        out["tex"] = True
    if not stroke:
        out["stroke"] = False
    return out


TECHS = [
    ("lagen", "Lagen", "📚", "Lagen › ＋ voor een nieuwe laag"),
    ("verloop", "Verloop", "🌈", "Gereedschap Verloop: sleep over het vlak"),
    ("spiegel", "Symmetrie", "🦋", "Tekenhulp › Spiegel"),
    ("vullen", "Vullen", "🪣", "Vullen: tik in een vlak"),
    ("vegen", "Vegen", "👆", "Vegen, of een penseel uit Vegen & mengen"),
    ("dekking", "Dekking", "👻", "Dekking lager zetten (penseel of laag)"),
    ("mengmodus", "Mengmodus", "✖️", "Laag › mengmodus, bijv. Vermenigvuldigen"),
    ("textuur", "Textuurpenseel", "🧱", "Penselen › Textuur, Natuur of Houtskool"),
    ("binnen", "Binnen de lijnen", "🖍", "Referentielaag + Binnen de lijnen blijven"),
    ("aquarel", "Aquarel", "💧", "Penselen › Aquarel"),
]


def wing(x_outer, x_inner, y0, y1, upper):
    """A 38-point left wing between its outer edge and the body (x_inner), fuller away from it."""
    pts = []
    for i in range(37):
        t = 2 * math.pi * i / 37
        x, y = math.cos(t), math.sin(t)
        # Fuller towards the outer top (upper wing) or the outer bottom (lower wing).
        lean = 0.25 * (-y if upper else y)
        pts.append((x * (1 + lean * max(x, 0)), y))
    pts = fit_box(pts, x_outer, x_inner, y0, y1)
    return pts + pts[:1]


def mirror_x(pts):
    return [(1000 - x, y) for x, y in pts]


def scenes():
    out = []

    def scene(t, lv, techs, items):
        out.append({"t": t, "lv": lv, "techs": techs, "items": items})

    scene("zonsondergang", 1, ["verloop", "vullen", "lagen"], [
        item(rect_pts(0, 0, 1000, 1000), grad=(0xFFFFB25C, 0xFF8A5BD6), stroke=False),
        item(ellipse_pts(500, 600, 170, 170), fill=0xFFFFE066, stroke=False),
        item(ground(32, 635, 1000, 90), fill=0xFF3F2E5C, stroke=False),
    ])

    left_up = wing(168, 500, 242, 500, True)
    left_down = wing(252, 500, 510, 748, False)
    scene("vlinder", 0, ["spiegel", "vullen"], [
        item(left_up, fill=0xFFFF9EC4), item(mirror_x(left_up), fill=0xFFFF9EC4),
        item(left_down, fill=0xFFB59CFF), item(mirror_x(left_down), fill=0xFFB59CFF),
        item(ellipse_pts(300, 340, 45, 45), fill=0xFFFFE066), item(ellipse_pts(700, 340, 45, 45), fill=0xFFFFE066),
        item(ellipse_pts(330, 640, 32, 32), fill=0xFFFFFFFF), item(ellipse_pts(670, 640, 32, 32), fill=0xFFFFFFFF),
        item(ellipse_pts(500, 500, 22, 150), fill=0xFF5A4636),
    ])

    scene("zeepbellen", 0, ["dekking", "lagen"], [
        item(ellipse_pts(380, 420, 190, 190), fill=0xFF6EC6FF, op=0.5),
        item(ellipse_pts(600, 520, 170, 170), fill=0xFFFF7EB6, op=0.5),
        item(ellipse_pts(470, 680, 140, 140), fill=0xFFA98BFF, op=0.5),
        item(ellipse_pts(320, 340, 35, 29, turn=-30), fill=0xFFFFFFFF, stroke=False),
        item(ellipse_pts(550, 440, 30, 24, turn=-30), fill=0xFFFFFFFF, stroke=False),
    ])
    # The turned highlights are fitted back into their stated boxes.
    for it, box in zip(out[-1]["items"][3:], ((285, 355, 311, 369), (520, 580, 416, 464))):
        pts = list(zip(it["p"][0::2], it["p"][1::2]))
        it["p"] = flat(fit_box(pts, *box))

    cloud = []
    for i in range(73):
        t = 2 * math.pi * i / 73
        bump = 1 + 0.14 * abs(math.sin(3.5 * t))
        cloud.append((math.cos(t) * bump * 1.4, math.sin(t) * bump * (0.75 if math.sin(t) > 0 else 1.0)))
    cloud = fit_box(cloud, 193, 814, 359, 600)
    scene("wolkje", 0, ["vegen", "verloop"], [
        item(rect_pts(0, 0, 1000, 1000), grad=(0xFF7EC8FF, 0xFFE6F5FF), stroke=False),
        item(cloud + cloud[:1], fill=0xFFFFFFFF, blur=40, stroke=False),
    ])

    scene("kleurcirkels", 1, ["mengmodus", "lagen"], [
        item(ellipse_pts(400, 400, 200, 200), fill=0xFFFFE14D, mul=True),
        item(ellipse_pts(600, 400, 200, 200), fill=0xFF5CD3FF, mul=True),
        item(ellipse_pts(500, 580, 200, 200), fill=0xFFFF7AC8, mul=True),
    ])

    mandala = []
    for k in range(8):
        mandala.append(item(petal(500, 500, 320, 70, 45 * k), fill=0xFFFFA3A3 if k % 2 == 0 else 0xFFFFD166))
    for k in range(8):
        mandala.append(item(petal(500, 500, 139, 40, 45 * k + 22.5), fill=0xFF8FD6B4))
    mandala.append(item(ellipse_pts(500, 500, 70, 70), fill=0xFF9C7BFF))
    scene("mandala", 1, ["spiegel", "vullen"], mandala)

    scene("glanzende bal", 1, ["verloop", "vegen"], [
        item(ellipse_pts(520, 820, 230, 45), fill=0xFF7A7F8C, op=0.8, blur=35, stroke=False),
        item(ellipse_pts(500, 520, 250, 250), grad=(0xFFFFC2C2, 0xFFD6334A), radial=True),
    ])

    wall = [item(rect_pts(100, 200, 900, 800), fill=0xFFD9D2C5)]
    for row, top in enumerate((208, 308, 408, 508, 608, 708)):
        if row % 2 == 0:
            spans = [(x, x + 144) for x in (108, 268, 428, 588, 748)]
        else:
            spans = [(100, 182)] + [(x, x + 144) for x in (198, 358, 518, 678)] + [(838, 900)]
        for x0, x1 in spans:
            wall.append(item(rect_pts(x0, top, x1, top + 84), fill=0xFFC2603F, tex=True))
    scene("bakstenen muur", 1, ["textuur", "vullen"], wall)

    scene("nachthemel", 2, ["verloop", "textuur", "dekking"], [
        item(rect_pts(0, 0, 1000, 1000), grad=(0xFF0E1440, 0xFF3B4BA8), tex=True, stroke=False),
        item(ellipse_pts(680, 300, 190, 190), fill=0xFFFFF4C2, op=0.3, stroke=False),
        item(ellipse_pts(680, 300, 110, 110), fill=0xFFFFF4C2, stroke=False),
        item(ground(32, 785, 1000, 60, 0.3), fill=0xFF0A0D24, stroke=False),
    ])

    fin = []
    for i in range(15):
        t = math.pi * i / 14
        fin.append((-math.cos(t), -math.sin(t) * (1 - 0.3 * i / 14)))
    fin = fit_box(fin, 420, 560, 294, 340)
    side_fin = []
    for i in range(29):
        t = 2 * math.pi * i / 29
        side_fin.append((math.cos(t) * (0.6 + 0.4 * math.sin(t)), math.sin(t)))
    side_fin = fit_box(side_fin, 470, 515, 420, 580)
    scene("kleurplaat-vis", 2, ["binnen", "lagen", "vullen"], [
        item([(700, 500), (880, 360), (880, 640), (700, 500)], fill=0xFFFFB067),
        item(ellipse_pts(460, 500, 260, 170), fill=0xFF5CC8FF),
        item(fin + fin[:1], fill=0xFFFFB067),
        item(ellipse_pts(330, 460, 34, 34), fill=0xFFFFFFFF),
        item(ellipse_pts(336, 462, 14, 14), fill=0xFF2B2622),
        item(side_fin + side_fin[:1], fill=0xFFFFE066),
    ])

    flower = [item(ellipse_pts(500, 330, 95, 150, turn=72 * k, about=(500, 480)), fill=0xFFFF6F91, op=0.5, blur=8,
                   stroke=False) for k in range(5)]
    flower.append(item(ellipse_pts(500, 480, 60, 60), fill=0xFFFFC94D, op=0.8, blur=6, stroke=False))
    stem_left = [(487 + 18 * math.sin(math.pi * i / 14), 560 + 340 * i / 14) for i in range(15)]
    stem = stem_left + [(x + 25, y) for x, y in reversed(stem_left)]
    stem = fit_box(stem, 487, 530, 560, 900)
    flower.append(item(stem + stem[:1], fill=0xFF4FAF6A, op=0.7, stroke=False))
    scene("aquarelbloem", 1, ["aquarel", "dekking"], flower)

    mountain = [(150, 520), (380, 220), (520, 380), (640, 260), (850, 520), (150, 520)]
    scene("spiegelmeer", 2, ["spiegel", "verloop", "dekking"], [
        item(rect_pts(0, 0, 1000, 520), grad=(0xFF9AD8FF, 0xFFFFE9C7), stroke=False),
        item(rect_pts(0, 520, 1000, 1000), grad=(0xFF4C9BD6, 0xFF1D4E89), stroke=False),
        item(mountain, fill=0xFF6B7FA8),
        item([(x, 1040 - y) for x, y in mountain], fill=0xFF6B7FA8, op=0.5, stroke=False),
    ])
    return out


# ---- Dice themes

DICE = [
    ("gezicht", "🙂 Gezicht", [
        ["rond", "ovaal", "vierkant", "peer", "hart", "ei"],
        ["rondjes", "slaperig", "sterretjes", "knipoog", "hartjes", "grote ogen"],
        ["rondje", "driehoek", "knopje", "varkensneus", "lange neus", "clownsneus"],
        ["lach", "grote lach", "tong uit", "o-mond", "tandjes", "snor"],
        ["gewone oren", "flaporen", "puntoren", "oorbellen", "kleine oortjes", "koptelefoon"],
        ["krullen", "stekeltjes", "staartjes", "kuif", "pet", "kroon"]]),
    ("monster", "👾 Monster", [
        ["blob", "vierkant", "driehoek", "wolk", "peer", "ster"],
        ["één groot oog", "drie ogen", "steeltjesogen", "boze ogen", "spiraalogen", "vier oogjes"],
        ["gaatjes", "slurfje", "knol", "snuit", "hoorntje", "geen neus"],
        ["tanden", "slagtanden", "zigzag", "tong", "rondje met tand", "glimlach"],
        ["vleugeltjes", "antennes", "vinnen", "hoorns", "oren als schotels", "stekels"],
        ["pluk", "hanenkam", "hoed", "bloemetje", "wild haar", "kaal met glans"]]),
    ("dier", "🐱 Dier", [
        ["poezenkop", "hondenkop", "berenkop", "muizenkop", "uilenkop", "kikkerkop"],
        ["kattenogen", "kraaloogjes", "uilenogen", "kikkerogen", "slaapoogjes", "glimoogjes"],
        ["poezenneusje", "hondensnuit", "snavel", "berensnuit", "varkenssnuit", "muizenneus"],
        ["poezenmondje", "tong uit", "tandjes", "brede lach", "verbaasd", "snavel open"],
        ["poezenoren", "hangoren", "berenoren", "konijnenoren", "muizenoren", "pluimpjes"],
        ["vachtplukje", "strikje", "vlekken", "strepen", "kroontje", "veertjes"]]),
]

def dice_themes():
    return [{"id": tid, "name": name,
             "parts": [[{"n": n, "pic": catalogue_dice.option_picture(ti, pi, k, n)} for k, n in enumerate(part)]
                       for pi, part in enumerate(parts)]}
            for ti, (tid, name, parts) in enumerate(DICE)]


def techniques():
    return [{"id": i, "name": n, "icon": c, "tip": t} for i, n, c, t in TECHS]


def check(scene_list, themes):
    assert len(TECHS) == 10
    assert len(scene_list) == 12
    assert sum(len(s["items"]) for s in scene_list) == 96, sum(len(s["items"]) for s in scene_list)
    ids = {t[0] for t in TECHS}
    for s in scene_list:
        assert all(t in ids for t in s["techs"]), s["t"]
        for it in s["items"]:
            assert len(it["p"]) % 2 == 0 and len(it["p"]) >= 6, s["t"]
    counts = {s["t"]: [len(i["p"]) // 2 for i in s["items"]] for s in scene_list}
    assert counts["zonsondergang"] == [5, 61, 32]
    assert counts["vlinder"][:4] == [38] * 4
    assert counts["wolkje"][1] == 74 and counts["mandala"][:16] == [30] * 16
    assert counts["kleurplaat-vis"] == [4, 61, 16, 61, 61, 30], counts["kleurplaat-vis"]
    assert counts["aquarelbloem"] == [61] * 6 + [31] and counts["nachthemel"][3] == 32
    assert len(themes) == 3
    for th in themes:
        assert len(th["parts"]) == 6 and all(len(p) == 6 for p in th["parts"])
    catalogue_dice.check(themes)
