"""The dice themes' option pictures: for each theme, part and option a small line picture of what its
name says, laid where its part belongs in the shared 1000 x 1000 face box (the head spans about
x 200..800 and y 200..840, centred on (500, 520)), so that the parts of one face fit together.

Imported by catalogue_games.py. A picture is built as in make_pictures.py: shapes are outlined and
filled (the fill lies under its own outline), strokes are lines only, areas are fills only.
"""
import math

# Where each part may draw (x0, x1, y0, y1): shape, eyes, nose, mouth, ears and sides, top.
PART_BOXES = [(200, 800, 200, 840), (300, 700, 380, 560), (420, 580, 490, 690), (360, 640, 590, 780),
              (35, 965, 90, 640), (130, 870, 80, 500)]

DARK = 0xFF2B2622
WHITE = 0xFFFFFFFF


def argb(v):
    return v - (1 << 32) if v >= (1 << 31) else v


def flat(points):
    return [round(c, 1) for xy in points for c in xy]


class Pic:
    def __init__(self):
        self.lines, self.fills = [], []

    def shape(self, pts, fill=None):
        if fill is not None:
            self.fills.append({"p": flat(pts), "c": argb(fill), "a": len(self.lines)})
        self.lines.append(flat(pts))
        return self

    def stroke(self, pts):
        self.lines.append(flat(pts))
        return self

    def area(self, pts, fill):
        self.fills.append({"p": flat(pts), "c": argb(fill), "a": len(self.lines)})
        return self

    def pair(self, pts, fill=None, kind="shape"):
        """The shape and its mirror image about x = 500 (two eyes, two ears)."""
        getattr(self, kind)(pts, fill) if kind != "stroke" else self.stroke(pts)
        mirrored = mirror(pts)
        getattr(self, kind)(mirrored, fill) if kind != "stroke" else self.stroke(mirrored)
        return self


def mirror(pts):
    return [(1000 - x, y) for x, y in pts]


def ell(cx, cy, rx, ry, n=41, turn=0.0):
    c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
    pts = []
    for i in range(n - 1):
        t = 2 * math.pi * i / (n - 1)
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * c - y * s, cy + x * s + y * c))
    return pts + pts[:1]


def circ(cx, cy, r, n=41):
    return ell(cx, cy, r, r, n)


def arc(cx, cy, rx, ry, a0, a1, n=17):
    """An open arc; angles in degrees, 0 to the right, 90 downwards."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / (n - 1))),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / (n - 1)))) for i in range(n)]


def poly(*pts):
    pts = list(pts)
    return pts + pts[:1]


def closed(pts):
    return list(pts) + [pts[0]]


def star(cx, cy, r_out, r_in, points=5, turn=-90.0):
    pts = []
    for i in range(2 * points):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + 180.0 * i / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return closed(pts)


def heart(cx, cy, size, n=41):
    pts = []
    for i in range(n - 1):
        t = 2 * math.pi * i / (n - 1)
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + x * size / 16, cy + y * size / 16))
    return closed(pts)


def outline(width_at, cx=500, cy=520, rx=300, ry=320, n=61):
    """A closed head outline whose half-width at each height is rx times width_at(s), s = 0 at the top
    and 1 at the bottom."""
    pts = []
    for i in range(n - 1):
        t = 2 * math.pi * i / (n - 1)
        s = (math.sin(t) + 1) / 2
        pts.append((cx + rx * math.cos(t) * width_at(s), cy + ry * math.sin(t)))
    return closed(pts)


def wobble(cx, cy, rx, ry, amount, lobes, n=61, phase=0.0):
    pts = []
    for i in range(n - 1):
        t = 2 * math.pi * i / (n - 1)
        k = 1 + amount * math.sin(lobes * t + phase)
        pts.append((cx + rx * k * math.cos(t), cy + ry * k * math.sin(t)))
    return closed(pts)


def rounded_rect(x0, y0, x1, y1, r, n=6):
    pts = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        pts += arc(cx, cy, r, r, a0, a0 + 90, n)
    return closed(pts)


def zigzag(x0, x1, y_top, y_bottom, teeth):
    pts = []
    for i in range(2 * teeth + 1):
        pts.append((x0 + (x1 - x0) * i / (2 * teeth), y_top if i % 2 == 0 else y_bottom))
    return pts


def lock(x, y, angle, length, width, bend=0.0, n=11):
    """A lock of hair or fur from its root outward (angle in degrees, 0 up, clockwise), pointed at the
    tip and bent sideways by `bend` units at the tip."""
    a = math.radians(angle)
    ux, uy, vx, vy = math.sin(a), -math.cos(a), math.cos(a), math.sin(a)
    side = []
    for i in range(n):
        t = i / (n - 1)
        d, w, off = length * t, width * math.sin(math.pi * (0.5 + 0.5 * t)), bend * t * t
        side.append((d, off, w))
    left = [(x + d * ux + (off - w) * vx, y + d * uy + (off - w) * vy) for d, off, w in side]
    right = [(x + d * ux + (off + w) * vx, y + d * uy + (off + w) * vy) for d, off, w in side]
    return closed(left + right[::-1][1:])


def tube(centre, w0, w1):
    """A closed tube around a centreline, w0 wide at its start and w1 at its end."""
    left, right = [], []
    for i, (x, y) in enumerate(centre):
        ax, ay = centre[max(i - 1, 0)]
        bx, by = centre[min(i + 1, len(centre) - 1)]
        dx, dy = bx - ax, by - ay
        d = math.hypot(dx, dy) or 1.0
        w = (w0 + (w1 - w0) * i / (len(centre) - 1)) / 2
        left.append((x - dy / d * w, y + dx / d * w))
        right.append((x + dy / d * w, y - dx / d * w))
    return closed(left + right[::-1])


def eye(p, cx, cy, r, iris=None, pupil=0.45):
    p.shape(circ(cx, cy, r), WHITE)
    if iris is not None:
        p.area(circ(cx, cy, r * 0.65, 25), iris)
    p.area(circ(cx, cy, r * pupil, 21), DARK)
    p.area(circ(cx - r * 0.2, cy - r * 0.25, r * 0.14, 13), WHITE)


def eyes(p, r, iris=None, cy=465, dx=90, pupil=0.45):
    for cx in (500 - dx, 500 + dx):
        eye(p, cx, cy, r, iris, pupil)


# ---- Shapes (the head)

SKIN = 0xFFFFD9B8


def face_shapes():
    def rond(p):
        p.shape(circ(500, 520, 300, 61), SKIN)

    def ovaal(p):
        p.shape(ell(500, 520, 230, 320, 61), SKIN)

    def vierkant(p):
        p.shape(rounded_rect(220, 240, 780, 800, 70), SKIN)

    def peer(p):
        p.shape(outline(lambda s: 0.52 + 0.48 * math.sin(math.pi * min(1.0, 0.25 + 0.75 * s) / 2) ** 3,
                        cy=540, ry=300), 0xFFD8E27A)
        p.stroke([(500, 240), (510, 205)])

    def hart(p):
        p.shape(heart(500, 535, 285), 0xFFFFC2C2)

    def ei(p):
        p.shape(outline(lambda s: 0.7 + 0.3 * math.sin(math.pi * s / 1.2), rx=280), 0xFFFFF1D6)

    return [rond, ovaal, vierkant, peer, hart, ei]


MONSTER = 0xFFB48CE8


def monster_shapes():
    def blob(p):
        p.shape(wobble(500, 530, 270, 280, 0.09, 5, 61), MONSTER)

    def vierkant(p):
        p.shape(poly((220, 240), (780, 240), (780, 820), (220, 820)), 0xFF8FD16A)
        for x, y in ((250, 270), (750, 270), (250, 790), (750, 790)):
            p.area(circ(x, y, 12, 13), 0xFF5E8F3A)

    def driehoek(p):
        p.shape(poly((500, 205), (795, 835), (205, 835)), 0xFFFFA95C)

    def wolk(p):
        pts = []
        for i in range(72):
            t = 2 * math.pi * i / 72
            k = 1 + 0.1 * abs(math.sin(4 * t))
            pts.append((500 + 270 * k * math.cos(t), 530 + 260 * k * math.sin(t)))
        p.shape(closed(pts), 0xFFCFE6FF)

    def peer(p):
        p.shape(outline(lambda s: 0.5 + 0.5 * math.sin(math.pi * min(1.0, 0.25 + 0.75 * s) / 2) ** 3,
                        cy=540, ry=300), 0xFF9BE37A)
        p.shape(poly((495, 240), (505, 240), (520, 205), (510, 202)), 0xFF8A5A3C)

    def ster(p):
        p.shape(star(500, 560, 300, 190, 5), 0xFFFFE066)

    return [blob, vierkant, driehoek, wolk, peer, ster]


def animal_shapes():
    def poezenkop(p):
        pts = []
        for i in range(60):
            t = 2 * math.pi * i / 60
            x, y = math.cos(t), math.sin(t)
            k = 1 + (0.1 * (1 - abs(y * 2 - 0.4)) if abs(x) > 0.8 and 0.1 < y < 0.5 else 0)
            pts.append((500 + 270 * x * k, 540 + 280 * y))
        p.shape(closed(pts), 0xFFFFB067)
        p.area(ell(500, 650, 150, 110, 41), 0xFFFFF1D6)

    def hondenkop(p):
        p.shape(rounded_rect(270, 220, 730, 840, 150), 0xFFC9925E)
        p.area(ell(500, 690, 170, 140, 41), 0xFFF0D2A8)

    def berenkop(p):
        p.shape(ell(500, 540, 300, 280, 61), 0xFF9C6B45)
        p.area(ell(500, 660, 140, 110, 41), 0xFFE0B88A)

    def muizenkop(p):
        p.shape(outline(lambda s: 1.0 - 0.78 * s ** 1.6, ry=310), 0xFFB8B0A4)
        p.area(ell(500, 700, 60, 70, 25), 0xFFE6DED4)

    def uilenkop(p):
        pts = [(220, 210), (360, 300), (500, 270), (640, 300), (780, 210), (790, 420)]
        pts += arc(500, 560, 290, 280, 0, 180, 21)
        pts += [(210, 420)]
        p.shape(closed(pts), 0xFFA0714F)
        p.area(heart(500, 560, 250), 0xFFE8D2B0)

    def kikkerkop(p):
        # A wide, flat head with the two eye bumps on top.
        pts = arc(500, 560, 300, 260, 0, 180, 25)
        pts += arc(350, 420, 125, 125, 180, 360, 15) + arc(650, 420, 125, 125, 180, 360, 15)
        p.shape(closed(pts), 0xFF7CC45A)
        p.area(ell(500, 720, 200, 70, 41), 0xFFC9E7A0)

    return [poezenkop, hondenkop, berenkop, muizenkop, uilenkop, kikkerkop]


# ---- Eyes (around y 400..530)

def face_eyes():
    def rondjes(p):
        eyes(p, 42)

    def slaperig(p):
        for cx in (410, 590):
            lower = arc(cx, 465, 50, 40, 0, 180, 17)
            p.shape(closed(lower), WHITE)
            p.area(closed(arc(cx, 468, 22, 22, 0, 180, 11)), DARK)
            p.stroke([(cx - 55, 462), (cx + 55, 462)])
            p.stroke(arc(cx, 462, 55, 30, 180, 360, 13))

    def sterretjes(p):
        for cx in (410, 590):
            p.shape(star(cx, 468, 62, 26), 0xFFFFD23F)

    def knipoog(p):
        eye(p, 410, 465, 45)
        p.stroke(arc(590, 480, 50, 35, 200, 340, 13))
        p.stroke([(550, 420), (630, 430)])

    def hartjes(p):
        for cx in (410, 590):
            p.shape(heart(cx, 468, 55), 0xFFE8405A)

    def grote_ogen(p):
        eyes(p, 72, 0xFF5CA8E0, cy=470, dx=100, pupil=0.32)

    return [rondjes, slaperig, sterretjes, knipoog, hartjes, grote_ogen]


def monster_eyes():
    def een_groot_oog(p):
        eye(p, 500, 465, 85, 0xFF7CC45A, 0.3)

    def drie_ogen(p):
        for cx, cy in ((380, 480), (500, 430), (620, 480)):
            eye(p, cx, cy, 45, 0xFFFF8A3D, 0.35)

    def steeltjesogen(p):
        for sx, cx in ((460, 390), (540, 610)):
            p.shape(poly((sx - 12, 555), (sx + 12, 555), (cx + 10, 440), (cx - 10, 440)), MONSTER)
            eye(p, cx, 425, 40)

    def boze_ogen(p):
        for cx, d in ((410, 1), (590, -1)):
            p.shape(closed(arc(cx, 470, 50, 45, 0, 180, 17)), 0xFFFFF4A8)
            p.area(closed(arc(cx, 472, 22, 22, 0, 180, 11)), 0xFFD6334A)
            p.shape(poly((cx - 60 * d, 430 - 35), (cx + 60 * d, 455), (cx + 60 * d, 470), (cx - 60 * d, 410)),
                    DARK)

    def spiraalogen(p):
        for cx in (410, 590):
            p.shape(circ(cx, 465, 60), WHITE)
            p.stroke([(cx + 4 * t / 2.2 * math.cos(t), 465 + 4 * t / 2.2 * math.sin(t))
                      for t in (i * 0.35 for i in range(60))])

    def vier_oogjes(p):
        for cx in (400, 600):
            for cy in (420, 510):
                eye(p, cx + (cy - 465) * 0.4, cy, 30, 0xFFFF5C8A, 0.35)

    return [een_groot_oog, drie_ogen, steeltjesogen, boze_ogen, spiraalogen, vier_oogjes]


def animal_eyes():
    def kattenogen(p):
        for cx in (405, 595):
            p.shape(closed(arc(cx, 490, 60, 60, 210, 330, 11) + arc(cx, 440, 60, 60, 30, 150, 11)), 0xFFC8E04A)
            p.area(ell(cx, 465, 8, 26, 17), DARK)

    def kraaloogjes(p):
        for cx in (420, 580):
            p.shape(circ(cx, 470, 20, 21), DARK)
            p.area(circ(cx - 6, 464, 6, 9), WHITE)

    def uilenogen(p):
        for cx in (400, 600):
            p.shape(circ(cx, 465, 80), 0xFFFFC93C)
            p.area(circ(cx, 465, 42, 31), DARK)
            p.area(circ(cx - 14, 452, 11, 13), WHITE)

    def kikkerogen(p):
        for cx in (360, 640):
            p.shape(circ(cx, 440, 58), 0xFFE8F5A0)
            p.area(ell(cx, 442, 36, 12, 21), DARK)

    def slaapoogjes(p):
        for cx in (410, 590):
            p.stroke(arc(cx, 450, 50, 35, 20, 160, 15))
            for a in (55, 90, 125):
                x, y = cx + 50 * math.cos(math.radians(a)), 450 + 35 * math.sin(math.radians(a))
                p.stroke([(x, y), (x + 10 * math.cos(math.radians(a)), y + 18)])

    def glimoogjes(p):
        for cx in (410, 590):
            p.shape(ell(cx, 470, 48, 55), 0xFF3A2A4A)
            p.area(circ(cx - 16, 450, 16, 17), WHITE)
            p.area(circ(cx + 16, 492, 8, 13), WHITE)
            p.stroke([(cx + 52, 400), (cx + 52, 430)]).stroke([(cx + 37, 415), (cx + 67, 415)])

    return [kattenogen, kraaloogjes, uilenogen, kikkerogen, slaapoogjes, glimoogjes]


# ---- Noses (around y 500..680)

def face_noses():
    def rondje(p):
        p.shape(circ(500, 600, 40), 0xFFF5B08C)

    def driehoek(p):
        p.shape(poly((500, 520), (550, 650), (450, 650)), 0xFFF5B08C)

    def knopje(p):
        # A button nose: small, round, with a button's two holes.
        p.shape(circ(500, 610, 30, 25), 0xFFF59A8C)
        p.area(circ(490, 610, 5, 9), 0xFFB5476E).area(circ(510, 610, 5, 9), 0xFFB5476E)

    def varkensneus(p):
        p.shape(ell(500, 610, 65, 45), 0xFFFF9EC4)
        p.area(ell(475, 610, 12, 20, 17), 0xFFB5476E).area(ell(525, 610, 12, 20, 17), 0xFFB5476E)

    def lange_neus(p):
        p.shape(closed([(490, 505), (512, 505)] + arc(555, 650, 25, 25, -90, 90, 11)
                       + [(470, 675), (466, 655)]), 0xFFF5B08C)

    def clownsneus(p):
        p.shape(circ(500, 605, 62), 0xFFE8303A)
        p.area(ell(478, 582, 16, 12, 17), 0xFFFFB0B0)

    return [rondje, driehoek, knopje, varkensneus, lange_neus, clownsneus]


def monster_noses():
    def gaatjes(p):
        p.shape(ell(475, 600, 14, 22, 17), DARK).shape(ell(525, 600, 14, 22, 17), DARK)

    def slurfje(p):
        # A little trunk hanging down and curling up at its end.
        centre = [(485, 505), (485, 560), (487, 605)] + arc(525, 612, 38, 38, 170, 20, 9)[1:]
        p.shape(tube(centre, 62, 30), 0xFF9A78D0)
        p.area(ell(558, 622, 7, 9, 13), DARK)

    def knol(p):
        p.shape(wobble(500, 610, 60, 55, 0.12, 4, 41, 0.6), 0xFF8FBF4A)
        p.area(circ(530, 585, 9, 13), 0xFF5E7F2A).area(circ(475, 630, 7, 13), 0xFF5E7F2A)

    def snuit(p):
        p.shape(rounded_rect(425, 570, 575, 660, 35), 0xFFE88AB8)
        p.area(ell(470, 615, 11, 17, 13), DARK).area(ell(530, 615, 11, 17, 13), DARK)

    def hoorntje(p):
        steps = [i / 8 for i in range(9)]
        left = [(465 + 60 * t - 25 * math.sin(math.pi * t), 665 - 150 * t) for t in steps]
        right = [(535 - 10 * t - 10 * math.sin(math.pi * t), 665 - 150 * t) for t in steps[:-1]]
        p.shape(closed(left + right[::-1]), 0xFFF3E2B8)
        for i in (2, 4):  # rings across the horn, from edge to edge
            p.stroke([left[i], ((left[i][0] + right[i][0]) / 2, left[i][1] + 6), right[i]])

    def geen_neus(p):
        p.stroke([(465, 605), (535, 605)])

    return [gaatjes, slurfje, knol, snuit, hoorntje, geen_neus]


def animal_noses():
    def poezenneusje(p):
        p.shape(closed(arc(500, 580, 34, 14, 180, 360, 9) + [(500, 615)]), 0xFFFF8FA8)
        p.stroke([(500, 615), (500, 640)])

    def hondensnuit(p):
        p.shape(closed(arc(500, 585, 55, 30, 180, 360, 13) + arc(500, 590, 55, 45, 0, 180, 13)), DARK)
        p.area(ell(480, 575, 14, 8, 13), 0xFF8A8A8A)
        p.stroke([(500, 635), (500, 665)])

    def snavel(p):
        p.shape(poly((440, 560), (560, 560), (500, 680)), 0xFFF2A03D)
        p.stroke([(460, 580), (540, 580)])

    def berensnuit(p):
        p.shape(ell(500, 620, 75, 60), 0xFFE8C9A0)
        p.area(ell(500, 595, 30, 20, 21), DARK)
        p.stroke([(500, 615), (500, 660)])

    def varkenssnuit(p):
        p.shape(ell(500, 615, 70, 55), 0xFFFFA8C8)
        p.shape(ell(500, 615, 50, 38), 0xFFFF8FB8)
        p.area(ell(478, 615, 10, 18, 13), 0xFF9E3A60).area(ell(522, 615, 10, 18, 13), 0xFF9E3A60)

    def muizenneus(p):
        p.shape(circ(500, 600, 22, 25), 0xFFFF8FA8)
        for dy in (-12, 12):
            p.stroke([(470, 605 + dy), (425, 600 + dy * 2.5)]).stroke([(530, 605 + dy), (575, 600 + dy * 2.5)])

    return [poezenneusje, hondensnuit, snavel, berensnuit, varkenssnuit, muizenneus]


# ---- Mouths (around y 600..760)

LIPS = 0xFFE0506A
INSIDE = 0xFF8A2E3A
TONGUE = 0xFFFF8FA8


def face_mouths():
    def lach(p):
        p.shape(closed(arc(500, 630, 110, 70, 10, 170, 17) + arc(500, 655, 100, 30, 160, 20, 13)), LIPS)

    def grote_lach(p):
        p.shape(closed([(385, 630), (615, 630)] + arc(500, 630, 115, 115, 0, 180, 21)[1:-1]), INSIDE)
        p.area(closed([(395, 632), (605, 632), (595, 660), (405, 660)]), WHITE)
        p.area(closed(arc(500, 735, 60, 25, 180, 360, 13)), TONGUE)

    def tong_uit(p):
        p.shape(closed([(455, 655), (545, 655)] + arc(500, 690, 45, 60, 0, 180, 15)[1:-1]), TONGUE)
        p.stroke([(500, 665), (500, 715)])
        p.stroke(arc(500, 600, 120, 55, 20, 160, 17))

    def o_mond(p):
        p.shape(ell(500, 680, 45, 60), INSIDE)
        p.area(ell(500, 692, 28, 36, 25), 0xFFB84A5A)

    def tandjes(p):
        p.shape(closed(arc(500, 650, 110, 80, 0, 180, 19) + [(390, 650)]), INSIDE)
        p.shape(poly((465, 650), (498, 650), (498, 695), (465, 695)), WHITE)
        p.shape(poly((502, 650), (535, 650), (535, 695), (502, 695)), WHITE)

    def snor(p):
        half = arc(440, 640, 65, 40, 0, 180, 11) + [(375, 630)] + arc(410, 622, 35, 25, 180, 360, 9)[1:]
        p.shape(closed([(500, 625)] + half[::-1]), 0xFF7A4A2C)
        p.shape(closed([(500, 625)] + mirror(half)[::-1]), 0xFF7A4A2C)
        p.stroke(arc(500, 690, 60, 40, 30, 150, 13))

    return [lach, grote_lach, tong_uit, o_mond, tandjes, snor]


def monster_mouths():
    def tanden(p):
        p.shape(closed(arc(500, 640, 130, 110, 0, 180, 21)), INSIDE)
        p.shape(closed(zigzag(372, 628, 642, 690, 5)), WHITE)

    def slagtanden(p):
        p.shape(closed(arc(500, 660, 120, 60, 0, 180, 19)), INSIDE)
        p.shape(poly((420, 690), (450, 705), (440, 610)), WHITE)
        p.shape(poly((580, 690), (550, 705), (560, 610)), WHITE)

    def zigzag_mond(p):
        top = zigzag(380, 620, 650, 690, 4)
        bottom = [(x, y + 35) for x, y in top]
        p.shape(closed(top + bottom[::-1]), INSIDE)

    def tong(p):
        p.shape(closed([(390, 640), (610, 640)] + arc(500, 640, 110, 50, 0, 180, 17)[1:-1]), INSIDE)
        p.shape(closed([(460, 660), (540, 660)] + arc(500, 700, 40, 70, 0, 180, 15)[1:-1]), 0xFF5CD36A)
        p.stroke([(500, 675), (500, 740)])

    def rondje_met_tand(p):
        p.shape(circ(500, 680, 60), INSIDE)
        p.shape(poly((520, 622), (555, 630), (538, 668)), WHITE)

    def glimlach(p):
        p.stroke(arc(500, 590, 130, 110, 30, 150, 21))
        p.stroke([(375, 640), (395, 660)]).stroke([(625, 640), (605, 660)])

    return [tanden, slagtanden, zigzag_mond, tong, rondje_met_tand, glimlach]


def animal_mouths():
    def poezenmondje(p):
        p.stroke(arc(470, 660, 30, 25, 0, 150, 11)).stroke(arc(530, 660, 30, 25, 30, 180, 11))

    def tong_uit(p):
        p.shape(closed([(478, 668), (522, 668)] + arc(500, 690, 24, 45, 0, 180, 13)[1:-1]), TONGUE)
        p.stroke(arc(470, 660, 30, 25, 0, 150, 11)).stroke(arc(530, 660, 30, 25, 30, 180, 11))

    def tandjes(p):
        p.shape(poly((478, 672), (500, 672), (500, 715), (478, 715)), WHITE)
        p.shape(poly((500, 672), (522, 672), (522, 715), (500, 715)), WHITE)
        p.stroke(arc(465, 665, 35, 25, 0, 160, 11)).stroke(arc(535, 665, 35, 25, 20, 180, 11))

    def brede_lach(p):
        p.shape(closed([(375, 650), (625, 650)] + arc(500, 650, 125, 90, 0, 180, 21)[1:-1]), INSIDE)
        p.area(closed(arc(500, 715, 70, 25, 180, 360, 13)), TONGUE)

    def verbaasd(p):
        p.shape(ell(500, 690, 30, 38, 31), INSIDE)

    def snavel_open(p):
        p.area(poly((455, 650), (545, 650), (530, 705), (470, 705)), 0xFFC7302B)
        p.shape(poly((420, 620), (580, 620), (500, 665)), 0xFFF2A03D)
        p.shape(poly((440, 705), (560, 705), (500, 755)), 0xFFE08A2A)

    return [poezenmondje, tong_uit, tandjes, brede_lach, verbaasd, snavel_open]


# ---- Ears and side parts (at the head's sides, x 35..965)

def face_ears():
    def gewone_oren(p):
        p.pair(ell(200, 480, 42, 70), SKIN)
        p.pair(arc(205, 480, 20, 40, 110, 250, 11), kind="stroke")

    def flaporen(p):
        p.pair(ell(150, 470, 80, 110, 41, -15), SKIN)
        p.pair(ell(155, 470, 45, 70, 31, -15), 0xFFF5B0A0, kind="area")

    def puntoren(p):
        p.pair(closed([(225, 560), (215, 430), (100, 330), (180, 480)]), SKIN)

    def oorbellen(p):
        p.pair(ell(200, 480, 42, 70), SKIN)
        p.pair([(195, 548), (195, 570)], kind="stroke")
        p.pair(circ(195, 595, 24, 25), 0xFFFFC93C)

    def kleine_oortjes(p):
        p.pair(ell(205, 490, 22, 36, 25), SKIN)

    def koptelefoon(p):
        band = arc(500, 500, 330, 350, 195, 345, 25)
        p.shape(closed(band + arc(500, 500, 300, 320, 345, 195, 25)), 0xFF4A5568)
        p.pair(rounded_rect(150, 400, 240, 580, 30), 0xFFE8403A)

    return [gewone_oren, flaporen, puntoren, oorbellen, kleine_oortjes, koptelefoon]


def monster_sides():
    def vleugeltjes(p):
        edge = [(215, 420), (40, 300)]
        for i in range(3):
            x0, x1 = 40 + 58 * i, 40 + 58 * (i + 1)
            edge += arc((x0 + x1) / 2, 530 + 15 * i, 29, 25, 180, 360, 7)[1:]
        edge += [(215, 560)]
        p.pair(closed(edge), 0xFF7A5CB8)

    def antennes(p):
        p.pair([(400, 250), (330, 130)], kind="stroke")
        p.pair(circ(325, 120, 25, 25), 0xFFFFE066)

    def vinnen(p):
        fin = [(215, 440), (70, 380), (100, 480), (60, 570), (215, 560)]
        p.pair(closed(fin), 0xFF5CC8FF)
        p.pair([(210, 480), (110, 430)], kind="stroke").pair([(210, 520), (100, 530)], kind="stroke")

    def hoorns(p):
        outer = [(250 - 90 * t * t, 330 - 230 * t) for t in (i / 8 for i in range(9))]
        inner = [(330 - 170 * t * t, 290 - 190 * t) for t in (i / 8 for i in range(8))]
        p.pair(closed(outer + inner[::-1]), 0xFFF3E2B8)

    def oren_als_schotels(p):
        p.pair([(205, 490), (170, 490)], kind="stroke")
        p.pair(ell(120, 490, 55, 120, 41), 0xFFB8C4D0)
        p.pair(ell(120, 490, 25, 60, 25), 0xFF8FA3B8, kind="area")

    def stekels(p):
        pts = [(220, 330)]
        for i in range(4):
            y = 330 + 70 * i
            pts += [(120 - 15 * (i % 2), y + 35), (215, y + 70)]
        p.pair(closed(pts + [(240, 610)]), 0xFF9BE37A)

    return [vleugeltjes, antennes, vinnen, hoorns, oren_als_schotels, stekels]


def animal_ears():
    def poezenoren(p):
        # Pointed upwards: the tip well above a base on the head's upper edge.
        p.pair(poly((225, 350), (250, 95), (405, 255)), 0xFFFFB067)
        p.pair(poly((262, 310), (262, 150), (365, 255)), 0xFFFFB0C0, kind="area")

    def hangoren(p):
        p.pair(closed(arc(230, 280, 60, 40, 180, 300, 7) + [(300, 320), (250, 560)] + arc(180, 560, 70, 60, 0, 180, 11)
                      [1:] + [(120, 300)]), 0xFF8A5A3C)

    def berenoren(p):
        p.pair(circ(290, 280, 85), 0xFF9C6B45)
        p.pair(circ(290, 280, 45, 31), 0xFFE0B88A, kind="area")

    def konijnenoren(p):
        p.pair(ell(400, 230, 55, 140, 41, -8), 0xFFE8E2D8)
        p.pair(ell(400, 240, 25, 100, 31, -8), 0xFFF7B8C8, kind="area")

    def muizenoren(p):
        p.pair(circ(230, 300, 120), 0xFFB8B0A4)
        p.pair(circ(235, 305, 75), 0xFFF7B8C8, kind="area")

    def pluimpjes(p):
        p.pair(closed([(260, 330), (215, 140), (270, 230), (280, 110), (310, 230), (350, 160), (380, 290)]),
               0xFF8A6A4A)

    return [poezenoren, hangoren, berenoren, konijnenoren, muizenoren, pluimpjes]


# ---- Hair and tops (around y 90..440, over the head's top at about y 200)

def cap(top, rim, bulge=0.0, x0=210, x1=790, n=25):
    """A band over the head's top: its upper edge an arc up to `top`, its lower edge down to `rim` at the
    sides and bulge units higher in the middle."""
    cx, half = (x0 + x1) / 2, (x1 - x0) / 2
    upper = arc(cx, rim, half, rim - top, 180, 360, n)
    lower = [(cx + half * math.cos(math.radians(a)), rim - bulge * math.sin(math.radians(a - 180)))
             for a in (360 - 180 * i / (n - 1) for i in range(n))]
    return closed(upper + lower[1:-1])


BROWN_HAIR = 0xFF8A5A3C


def face_tops():
    def krullen(p):
        for i in range(7):
            a = math.radians(200 + 140 * i / 6)
            cx, cy = 500 + 270 * math.cos(a), 520 + 280 * math.sin(a)
            p.shape(circ(cx, cy, 55, 31), BROWN_HAIR)
            p.stroke(arc(cx, cy, 25, 25, 0, 270, 9))

    def stekeltjes(p):
        pts = []
        for i in range(15):
            a = math.radians(190 + 160 * i / 14)
            r = 290 if i % 2 == 0 else 380
            pts.append((500 + r * 0.85 * math.cos(a), 520 + r * math.sin(a)))
        p.shape(closed(pts + [(500, 300)]), 0xFFF2B33D)

    def staartjes(p):
        for side in (1, -1):
            p.shape(ell(500 - side * 310, 395, 48, 98, 31, side * 20), 0xFFE0A030)
        p.shape(cap(195, 340, 45), 0xFFE0A030)
        for side in (1, -1):
            bx = 500 - side * 290
            p.shape(closed([(bx, 320), (bx - side * 30, 285), (bx + side * 30, 290)]), 0xFFE8405A)
            p.shape(closed([(bx, 320), (bx - side * 30, 355), (bx + side * 30, 350)]), 0xFFE8405A)

    def kuif(p):
        p.shape(cap(210, 320, 60), 0xFF7A4A2C)
        p.shape(lock(500, 250, 20, 150, 45, -60), 0xFF7A4A2C)
        p.shape(lock(470, 255, 40, 120, 30, -50), 0xFF7A4A2C)

    def pet(p):
        p.shape(closed(arc(500, 330, 290, 220, 180, 360, 25) + [(790, 330), (210, 330)]), 0xFF4F6FD8)
        p.shape(closed(arc(700, 335, 120, 22, 180, 360, 13) + arc(700, 335, 120, 22, 0, 180, 13)), 0xFF3A56B0)
        p.shape(circ(500, 115, 18, 21), 0xFFE8403A)

    def kroon(p):
        p.shape(poly((320, 300), (320, 130), (400, 210), (500, 100), (600, 210), (680, 130), (680, 300)), 0xFFFFC93C)
        for cx, c in ((410, 0xFFE8403A), (500, 0xFF4FA3E0), (590, 0xFF5BAA44)):
            p.shape(circ(cx, 260, 20, 21), c)

    return [krullen, stekeltjes, staartjes, kuif, pet, kroon]


def monster_tops():
    def pluk(p):
        for angle, bend in ((-30, -40), (0, 30), (30, 40)):
            p.shape(lock(500, 250, angle, 150, 14, bend), 0xFF5A3C8C)

    def hanenkam(p):
        pts = [(380, 260)]
        for cx, top in ((410, 150), (500, 110), (590, 150)):
            pts += arc(cx, 220, 45, 220 - top, 180, 360, 9)[1:]
        p.shape(closed(pts + [(620, 260)]), 0xFFE8303A)

    def hoed(p):
        p.shape(poly((370, 230), (630, 230), (610, 90), (390, 90)), 0xFF2F3640)
        p.area(poly((375, 195), (625, 195), (630, 230), (370, 230)), 0xFFE8403A)
        p.shape(ell(500, 235, 220, 22), 0xFF2F3640)

    def bloemetje(p):
        p.stroke([(500, 250), (500, 180)])
        for k in range(5):
            a = math.radians(-90 + 72 * k)
            p.shape(circ(500 + 38 * math.cos(a), 160 + 38 * math.sin(a), 28, 25), 0xFFFF7EB6)
        p.shape(circ(500, 160, 20, 21), 0xFFFFD23F)
        p.shape(ell(535, 215, 30, 12, 17, -30), 0xFF5BAA44)

    def wild_haar(p):
        pts = []
        for i in range(23):
            a = math.radians(185 + 170 * i / 22)
            r = 270 if i % 2 == 0 else 340 + 40 * math.sin(i * 1.7)
            pts.append((500 + r * 0.95 * math.cos(a), 520 + r * math.sin(a)))
        p.shape(closed(pts + [(500, 330)]), 0xFFFF8A3D)

    def kaal_met_glans(p):
        p.shape(ell(400, 300, 75, 26, 31, -28), WHITE)
        p.shape(circ(485, 262, 14, 17), WHITE)
        p.stroke([(560, 200), (560, 250)]).stroke([(535, 225), (585, 225)])

    return [pluk, hanenkam, hoed, bloemetje, wild_haar, kaal_met_glans]


def animal_tops():
    def vachtplukje(p):
        for angle, bend in ((-40, -30), (-15, -20), (12, 25), (38, 35)):
            p.shape(lock(500 + angle, 270, angle, 130 - abs(angle), 32, bend), 0xFFD9905A)

    def strikje(p):
        p.shape(poly((500, 200), (380, 140), (380, 260)), 0xFFFF5C8A)
        p.shape(poly((500, 200), (620, 140), (620, 260)), 0xFFFF5C8A)
        p.shape(circ(500, 200, 25, 25), 0xFFE8405A)

    def vlekken(p):
        for cx, cy, r, ph in ((370, 330, 55, 0.3), (600, 290, 70, 1.1), (470, 410, 35, 2.0), (690, 400, 40, 0.7)):
            p.shape(wobble(cx, cy, r, r * 0.8, 0.15, 3, 25, ph), 0xFF6A4A30)

    def strepen(p):
        for x, w, top in ((430, 28, 230), (500, 34, 215), (570, 28, 230)):
            p.shape(poly((x - w, top), (x + w, top), (x, top + 150)), 0xFF5A3A20)
        p.shape(poly((255, 380), (330, 360), (255, 430)), 0xFF5A3A20)
        p.shape(poly((745, 380), (670, 360), (745, 430)), 0xFF5A3A20)

    def kroontje(p):
        p.shape(poly((410, 250), (400, 150), (450, 200), (500, 130), (550, 200), (600, 150), (590, 250)), 0xFFFFC93C)
        p.area(circ(500, 225, 14, 17), 0xFFE8403A)

    def veertjes(p):
        for turn, c in ((-25, 0xFF4FA3E0), (0, 0xFFE8403A), (25, 0xFF5BAA44)):
            a = math.radians(turn)
            feather = ell(0, -80, 30, 80, 31)
            pts = [(500 + x * math.cos(a) - y * math.sin(a), 250 + x * math.sin(a) + y * math.cos(a)) for x, y in feather]
            p.shape(pts, c)
            p.stroke([(500, 250), (500 + 150 * math.sin(a), 250 - 150 * math.cos(a))])

    return [vachtplukje, strikje, vlekken, strepen, kroontje, veertjes]


THEME_PARTS = [
    [face_shapes, face_eyes, face_noses, face_mouths, face_ears, face_tops],
    [monster_shapes, monster_eyes, monster_noses, monster_mouths, monster_sides, monster_tops],
    [animal_shapes, animal_eyes, animal_noses, animal_mouths, animal_ears, animal_tops],
]


SHAPE_TOP, SHAPE_BOTTOM = 200, 840


def stretch_to_shape_height(p):
    """Every head spans exactly y 200..840, the height the stamped parts of a face are framed by."""
    ys = [v for pts in p.lines + [f["p"] for f in p.fills] for v in pts[1::2]]
    top, bottom = min(ys), max(ys)

    def fit(pts):
        return [round(SHAPE_TOP + (v - top) * (SHAPE_BOTTOM - SHAPE_TOP) / (bottom - top), 1) if i % 2 else v
                for i, v in enumerate(pts)]

    p.lines = [fit(pts) for pts in p.lines]
    for f in p.fills:
        f["p"] = fit(f["p"])


def option_picture(theme, part, k, name):
    p = Pic()
    THEME_PARTS[theme][part]()[k](p)
    if part == 0:
        stretch_to_shape_height(p)
    return {"t": name, "lv": 0, "lines": p.lines, "fills": p.fills}


def check(themes):
    """Every option lies inside its part's box, and no two options of one part draw alike."""
    faults = []
    for th in themes:
        for pi, part in enumerate(th["parts"]):
            x0, x1, y0, y1 = PART_BOXES[pi]
            seen = {}
            for o in part:
                pic = o["pic"]
                if not pic["lines"]:
                    faults.append((th["id"], o["n"], "no lines"))
                pts = [xy for ln in pic["lines"] + [f["p"] for f in pic["fills"]] for xy in zip(ln[0::2], ln[1::2])]
                xs, ys = [x for x, _ in pts], [y for _, y in pts]
                if pi == 0 and (min(ys), max(ys)) != (SHAPE_TOP, SHAPE_BOTTOM):
                    faults.append((th["id"], o["n"], "a head not spanning y 200..840", min(ys), max(ys)))
                if not (x0 <= min(xs) and max(xs) <= x1 and y0 <= min(ys) and max(ys) <= y1):
                    faults.append((th["id"], o["n"], "outside its box", min(xs), max(xs), min(ys), max(ys)))
                key = repr((pic["lines"], pic["fills"]))
                if key in seen:
                    faults.append((th["id"], o["n"], "draws like", seen[key]))
                seen[key] = o["n"]
    assert not faults, "\n".join(map(str, faults))
