#!/usr/bin/env python3
"""Writes the games' built-in catalogue, desktop/src/games/pictures/pictures.json: the line pictures
here, the dice themes, techniques and technique scenes from catalogue_games.py.

Every picture is a few line shapes with coloured areas in a 1000 x 1000 design box (kept within
120..900). A shape's fill is painted just before its own outline, so outlines lie on top of the
colour; "a" counts the lines drawn before a fill. Run it again after changing a picture.
"""
import json
import math
import os

import catalogue_games

INK_FREE = None


def colour(hexa):
    v = 0xFF000000 | int(hexa.lstrip("#"), 16)
    return v - (1 << 32)


def r1(v):
    return round(v, 1)


def closed(points):
    return points + points[:2]


def ellipse(cx, cy, rx, ry, n=61, a0=0.0, a1=360.0):
    pts = []
    full = abs(a1 - a0) >= 360.0
    count = n - 1 if full else n
    for i in range(count):
        t = math.radians(a0 + (a1 - a0) * i / (count if full else count - 1))
        pts += [r1(cx + rx * math.cos(t)), r1(cy + ry * math.sin(t))]
    return closed(pts) if full else pts


def circle(cx, cy, r, n=61):
    return ellipse(cx, cy, r, r, n)


def arc(cx, cy, r, a0, a1, n=24):
    return ellipse(cx, cy, r, r, n, a0, a1)


def poly(*xy):
    return closed([float(v) for v in xy])


def rect(x0, y0, x1, y1):
    return poly(x0, y0, x1, y0, x1, y1, x0, y1)


def line(*xy):
    return [float(v) for v in xy]


class Picture:
    def __init__(self, title, level):
        self.t, self.lv, self.lines, self.fills = title, level, [], []

    def shape(self, pts, fill=None):
        if fill:
            self.fills.append({"p": pts, "c": colour(fill), "a": len(self.lines)})
        self.lines.append(pts)
        return self

    def area(self, pts, fill):
        self.fills.append({"p": pts, "c": colour(fill), "a": len(self.lines)})
        return self

    def stroke(self, pts):
        self.lines.append(pts)
        return self

    def doc(self):
        return {"t": self.t, "lv": self.lv, "lines": self.lines, "fills": self.fills}


def eyes(p, cx, cy, d, r=14):
    p.area(circle(cx - d, cy, r, 25), "#2B2622").area(circle(cx + d, cy, r, 25), "#2B2622")


PICTURES = []


def pic(title, level):
    p = Picture(title, level)
    PICTURES.append(p)
    return p


# ---- Level 0

p = pic("blije zon", 0)
for i in range(8):
    a = math.radians(i * 45)
    p.stroke(line(r1(500 + 250 * math.cos(a)), r1(500 + 250 * math.sin(a)),
                  r1(500 + 360 * math.cos(a)), r1(500 + 360 * math.sin(a))))
p.shape(circle(500, 500, 200), "#FFD45C")
p.shape(circle(420, 560, 36), "#F59A8C")
p.shape(circle(580, 560, 36), "#F59A8C")
p.stroke(arc(500, 520, 90, 20, 160, 24))
eyes(p, 500, 450, 70, 18)

p = pic("ballon", 0)
p.shape(ellipse(500, 380, 190, 230), "#E8403A")
p.shape(poly(470, 605, 530, 605, 500, 640), "#C7302B")
p.stroke(line(500, 640, 470, 720, 530, 800, 490, 880))
p.shape(ellipse(430, 300, 40, 70, 31), "#F47C74")
p.area(circle(445, 390, 16, 17), "#FFFFFF")

p = pic("ijsje", 0)
p.shape(poly(380, 480, 620, 480, 500, 880), "#E0A25A")
p.shape(circle(500, 400, 140), "#F7B8C8")
p.stroke(line(420, 560, 560, 700))
p.stroke(line(580, 560, 460, 760))
p.shape(circle(500, 230, 40, 31), "#E8403A")
for cx, cy, c in ((440, 360, "#FFD45C"), (540, 330, "#4FA3E0"), (560, 430, "#5BAA44")):
    p.area(ellipse(cx, cy, 18, 8, 13), c)

p = pic("appel", 0)
p.area(poly(494, 320, 506, 320, 526, 200, 514, 200), "#8A5A3C")
p.shape(ellipse(500, 560, 280, 260), "#D9342B")
p.stroke(line(500, 320, 520, 200))
p.shape(poly(520, 250, 640, 180, 700, 240, 580, 290), "#5BAA44")
p.shape(ellipse(400, 470, 40, 70, 31), "#F06B5F")

p = pic("visje", 0)
p.shape(poly(380, 370, 470, 290, 560, 360), "#E98A2A")
p.shape(poly(420, 630, 480, 700, 530, 640), "#E98A2A")
p.shape(ellipse(460, 500, 250, 150), "#F2A03D")
p.shape(poly(690, 500, 880, 380, 880, 620), "#E98A2A")
p.stroke(arc(330, 500, 80, -60, 60, 20))
p.area(circle(300, 460, 34, 25), "#FFFFFF")
p.area(circle(300, 460, 22, 25), "#2B2622")
p.stroke(line(450, 420, 500, 500, 450, 580))

p = pic("huisje", 0)
p.shape(rect(600, 240, 680, 380), "#8A5A3C")
p.shape(rect(250, 450, 750, 860), "#F3E2B8")
p.shape(poly(200, 460, 500, 180, 800, 460), "#C2443A")
p.shape(rect(430, 650, 570, 860), "#8A5A3C")
p.shape(rect(290, 520, 400, 620), "#9FD3F0")
p.shape(rect(600, 520, 710, 620), "#9FD3F0")
p.area(circle(545, 760, 12, 17), "#FFD45C")
p.shape(poly(150, 860, 850, 860, 850, 890, 150, 890), "#5BAA44")

p = pic("bloem", 0)
p.stroke(line(500, 520, 500, 880))
p.shape(ellipse(420, 760, 70, 30, 31), "#5BAA44")
p.shape(ellipse(580, 700, 70, 30, 31), "#5BAA44")
for i in range(6):
    a = math.radians(i * 60)
    p.shape(circle(r1(500 + 110 * math.cos(a)), r1(400 + 110 * math.sin(a)), 70, 41), "#F07AA8")
p.shape(circle(500, 400, 70, 41), "#FFD45C")

p = pic("cadeautje", 0)
p.shape(rect(230, 420, 770, 860), "#4FA3E0")
p.shape(rect(200, 340, 800, 440), "#3B88C4")
p.shape(rect(460, 340, 540, 860), "#E8403A")
p.shape(rect(230, 600, 770, 660), "#E8403A")
p.shape(ellipse(420, 290, 80, 50, 31), "#E8403A")
p.shape(ellipse(580, 290, 80, 50, 31), "#E8403A")
p.shape(circle(500, 300, 35, 25), "#C7302B")

p = pic("slakje", 0)
p.shape(poly(150, 820, 820, 820, 860, 760, 700, 740, 250, 760), "#C9D77A")
p.shape(circle(480, 580, 200), "#D9905A")
p.area(circle(480, 580, 120), "#E8A878")
p.stroke([r1(480 + (20 + 5.5 * i) * math.cos(math.radians(i * 18))) if k == 0 else
          r1(580 + (20 + 5.5 * i) * math.sin(math.radians(i * 18))) for i in range(30) for k in (0, 1)])
p.stroke(line(780, 750, 760, 620))
p.stroke(line(820, 750, 850, 630))
p.area(circle(760, 610, 18, 25), "#2B2622")
p.area(circle(852, 620, 18, 25), "#2B2622")

p = pic("lieveheersbeestje", 0)
p.shape(circle(500, 300, 110), "#2B2622")
p.shape(ellipse(500, 560, 280, 250), "#E8403A")
p.stroke(line(500, 320, 500, 810))
for cx, cy in ((390, 480), (610, 480), (380, 650), (620, 650)):
    p.area(circle(cx, cy, 45, 31), "#2B2622")
p.stroke(line(460, 200, 420, 130))
p.stroke(line(540, 200, 580, 130))
p.area(circle(460, 270, 16, 17), "#FFFFFF")
p.area(circle(540, 270, 16, 17), "#FFFFFF")

p = pic("cupcake", 0)
p.shape(poly(300, 560, 700, 560, 640, 860, 360, 860), "#E0A25A")
p.shape(ellipse(500, 480, 240, 140), "#F7B8C8")
p.shape(circle(500, 320, 55, 41), "#E8403A")
for cx, cy, c in ((360, 450, "#FFD45C"), (450, 420, "#4FA3E0"), (580, 440, "#5BAA44")):
    p.area(ellipse(cx, cy, 16, 7, 13), c)
p.area(circle(482, 302, 14, 17), "#FFFFFF")
for x in (400, 500, 600):
    p.stroke(line(x, 580, x + (x - 500) * 0.3, 850))

p = pic("paddenstoel", 0)
p.shape(poly(150, 860, 850, 860, 850, 890, 150, 890), "#5BAA44")
p.shape(rect(420, 520, 580, 860), "#F3E2B8")
p.shape(ellipse(500, 470, 300, 200, 61, 180, 360), "#D9342B")
p.stroke(line(200, 470, 800, 470))
p.area(poly(230, 472, 770, 472, 700, 520, 300, 520), "#E8D2B0")
for cx, cy, r in ((400, 380, 40), (560, 340, 50), (660, 430, 30)):
    p.shape(circle(cx, cy, r, 31), "#FFFFFF")

p = pic("maan en ster", 0)
p.shape(poly(*[v for i in range(30) for v in (
    r1(420 + 280 * math.cos(math.radians(100 + i * 160 / 29))),
    r1(520 + 280 * math.sin(math.radians(100 + i * 160 / 29))))] + [
    v for i in range(30) for v in (
        r1(500 + 190 * math.cos(math.radians(250 - i * 140 / 29))),
        r1(520 + 220 * math.sin(math.radians(250 - i * 140 / 29))))]), "#FFD45C")
star = []
for i in range(10):
    r = 110 if i % 2 == 0 else 45
    a = math.radians(-90 + i * 36)
    star += [r1(720 + r * math.cos(a)), r1(300 + r * math.sin(a))]
p.shape(closed(star), "#FFE07A")
for cx, cy, r in ((640, 560, 45), (780, 700, 35)):
    small = []
    for i in range(10):
        a = math.radians(-90 + i * 36)
        small += [r1(cx + (r if i % 2 == 0 else r * 0.42) * math.cos(a)), r1(cy + (r if i % 2 == 0 else r * 0.42) * math.sin(a))]
    p.shape(closed(small), "#FFE07A")
p.area(circle(260, 600, 22, 21), "#F59A8C")
p.stroke(line(200, 200, 240, 200))
p.stroke(line(220, 180, 220, 220))

p = pic("regenwolkje", 0)
cloud = []
for cx, cy, r, a0, a1 in ((320, 440, 110, 90, 270), (450, 330, 130, 180, 330), (640, 360, 120, 220, 360),
                          (720, 470, 90, 270, 450)):
    cloud += ellipse(cx, cy, r, r, 16, a0, a1)
p.shape(closed(cloud), "#C9D9E8")
for x in (360, 500, 640):
    p.shape(poly(x, 640, x + 30, 720, x, 750, x - 30, 720), "#4FA3E0")
for x in (430, 570):
    p.shape(poly(x, 780, x + 25, 845, x, 870, x - 25, 845), "#4FA3E0")

# ---- Level 1


def head_and_ears(p, fill, ear_fill, ears):
    for e in ears:
        p.shape(poly(*e), ear_fill)


p = pic("poes", 1)
p.shape(ellipse(500, 700, 230, 180), "#B8B0A4")
p.area(ellipse(500, 730, 120, 110, 41), "#E8E2D8")
p.shape(poly(330, 330, 360, 160, 450, 280), "#9E968A")
p.shape(poly(670, 330, 640, 160, 550, 280), "#9E968A")
p.area(poly(350, 300, 370, 200, 430, 280), "#F7B8C8")
p.area(poly(650, 300, 630, 200, 570, 280), "#F7B8C8")
p.shape(circle(500, 400, 180), "#B8B0A4")
eyes(p, 500, 380, 70, 20)
p.shape(poly(480, 440, 520, 440, 500, 465), "#F59A8C")
p.stroke(arc(470, 470, 30, 0, 140, 12))
p.stroke(arc(530, 470, 30, 40, 180, 12))
for dy in (-15, 15):
    p.stroke(line(430, 450 + dy, 300, 440 + dy * 2))
    p.stroke(line(570, 450 + dy, 700, 440 + dy * 2))
p.stroke([r1(730 + 60 * math.sin(i / 4)) if k == 0 else r1(820 - i * 20) for i in range(20) for k in (0, 1)])

p = pic("uil", 1)
p.shape(ellipse(500, 560, 250, 310), "#A0714F")
p.shape(ellipse(500, 650, 150, 190), "#E8D2B0")
p.shape(ellipse(270, 600, 50, 150, 31), "#8A5A3C")
p.shape(ellipse(730, 600, 50, 150, 31), "#8A5A3C")
p.shape(circle(410, 420, 80), "#FFFFFF")
p.shape(circle(590, 420, 80), "#FFFFFF")
p.area(circle(410, 420, 35, 31), "#2B2622")
p.area(circle(590, 420, 35, 31), "#2B2622")
p.shape(poly(470, 500, 530, 500, 500, 560), "#F2A03D")
p.shape(poly(300, 300, 330, 190, 400, 280), "#8A5A3C")
p.shape(poly(700, 300, 670, 190, 600, 280), "#8A5A3C")
p.stroke(line(420, 860, 420, 900))
p.stroke(line(580, 860, 580, 900))
p.shape(ellipse(420, 870, 45, 20, 21), "#F2A03D")
p.shape(ellipse(580, 870, 45, 20, 21), "#F2A03D")

p = pic("konijn", 1)
p.shape(ellipse(400, 260, 55, 140, 41), "#E8E2D8")
p.shape(ellipse(600, 260, 55, 140, 41), "#E8E2D8")
p.area(ellipse(400, 270, 25, 100, 31), "#F7B8C8")
p.area(ellipse(600, 270, 25, 100, 31), "#F7B8C8")
p.shape(ellipse(400, 870, 80, 28, 31), "#E8E2D8")
p.shape(ellipse(600, 870, 80, 28, 31), "#E8E2D8")
p.shape(ellipse(500, 720, 220, 170), "#E8E2D8")
p.shape(circle(500, 470, 160), "#E8E2D8")
eyes(p, 500, 440, 60, 18)
p.shape(circle(500, 510, 20, 21), "#F59A8C")
p.stroke(line(500, 530, 500, 560))
p.shape(circle(720, 760, 50, 31), "#FFFFFF")

p = pic("teddybeer", 1)
p.shape(circle(360, 240, 70), "#A0714F")
p.shape(circle(640, 240, 70), "#A0714F")
p.area(circle(360, 240, 35, 31), "#D9B58C")
p.area(circle(640, 240, 35, 31), "#D9B58C")
p.shape(ellipse(500, 700, 220, 190), "#A0714F")
p.shape(ellipse(500, 730, 120, 110), "#D9B58C")
p.shape(circle(500, 380, 170), "#A0714F")
p.shape(ellipse(500, 440, 80, 60, 41), "#D9B58C")
eyes(p, 500, 350, 65, 18)
p.area(ellipse(500, 415, 25, 18, 21), "#2B2622")
p.stroke(arc(500, 445, 30, 30, 150, 12))
p.shape(circle(290, 650, 60), "#A0714F")
p.shape(circle(710, 650, 60), "#A0714F")
p.area(circle(290, 660, 28, 25), "#D9B58C")
p.area(circle(710, 660, 28, 25), "#D9B58C")

p = pic("pinguïn", 1)
p.shape(ellipse(500, 540, 230, 330), "#2F3640")
p.shape(ellipse(500, 600, 150, 250), "#FFFFFF")
p.shape(ellipse(500, 330, 110, 90, 41), "#FFFFFF")
eyes(p, 500, 320, 40, 14)
p.area(circle(440, 355, 14, 17), "#F7B8C8")
p.area(circle(560, 355, 14, 17), "#F7B8C8")
p.shape(poly(470, 360, 530, 360, 500, 400), "#F2A03D")
p.shape(ellipse(300, 560, 50, 140, 31), "#2F3640")
p.shape(ellipse(700, 560, 50, 140, 31), "#2F3640")
p.shape(ellipse(420, 870, 70, 25, 21), "#F2A03D")
p.shape(ellipse(580, 870, 70, 25, 21), "#F2A03D")

p = pic("badeendje", 1)
p.area(rect(150, 780, 850, 860), "#9FD3F0")
p.shape(ellipse(480, 650, 300, 180), "#FFD45C")
p.shape(circle(620, 380, 140), "#FFD45C")
p.shape(poly(740, 380, 860, 400, 740, 440), "#F2A03D")
p.area(circle(650, 350, 20, 25), "#2B2622")
p.area(circle(644, 343, 7, 13), "#FFFFFF")
p.stroke(arc(460, 620, 140, 20, 160, 24))
p.area(ellipse(460, 700, 110, 45, 31), "#F2C14A")
p.shape(poly(180, 560, 160, 480, 260, 540), "#FFD45C")
p.stroke(line(150, 860, 850, 860))

p = pic("autootje", 1)
p.shape(poly(150, 560, 850, 560, 850, 720, 150, 720), "#E8403A")
p.shape(poly(280, 560, 360, 400, 640, 400, 720, 560), "#E8403A")
p.shape(poly(320, 550, 380, 430, 490, 430, 490, 550), "#9FD3F0")
p.shape(poly(520, 550, 520, 430, 620, 430, 680, 550), "#9FD3F0")
p.shape(circle(300, 730, 80), "#2F3640")
p.shape(circle(700, 730, 80), "#2F3640")
p.shape(circle(300, 730, 30, 31), "#B8B0A4")
p.shape(circle(700, 730, 30, 31), "#B8B0A4")
p.shape(rect(800, 590, 850, 630), "#FFD45C")
p.shape(rect(150, 590, 190, 630), "#C7302B")
p.shape(rect(530, 580, 580, 596), "#2F3640")

p = pic("raket", 1)
p.shape(poly(500, 130, 620, 300, 620, 680, 380, 680, 380, 300), "#E8E2D8")
p.shape(poly(500, 130, 560, 215, 440, 215), "#E8403A")
p.shape(poly(380, 520, 260, 700, 380, 680), "#E8403A")
p.shape(poly(620, 520, 740, 700, 620, 680), "#E8403A")
p.shape(circle(500, 380, 70), "#4FA3E0")
p.area(circle(475, 355, 18, 21), "#BFE3F7")
p.shape(poly(420, 680, 580, 680, 540, 740, 460, 740), "#7A7E86")
p.shape(poly(450, 740, 550, 740, 500, 890), "#F2A03D")
p.area(poly(475, 745, 525, 745, 500, 840), "#FFE07A")
p.stroke(line(400, 250, 600, 250))

p = pic("zeilbootje", 1)
p.area(rect(120, 760, 900, 860), "#9FD3F0")
p.shape(circle(220, 260, 60), "#FFD45C")
p.shape(poly(180, 640, 820, 640, 720, 780, 280, 780), "#A0714F")
p.area(poly(205, 675, 795, 675, 782, 693, 218, 693), "#F3E2B8")
p.stroke(line(500, 640, 500, 160))
p.shape(poly(510, 180, 510, 600, 780, 600), "#FFFFFF")
p.shape(poly(490, 240, 490, 600, 260, 600), "#F2A03D")
p.shape(poly(500, 160, 600, 190, 500, 220), "#E8403A")
p.stroke([r1(150 + i * 25) if k == 0 else r1(830 + 20 * math.sin(i * 0.9)) for i in range(29) for k in (0, 1)])

p = pic("koffiekopje", 1)
p.shape(poly(260, 420, 700, 420, 660, 800, 300, 800), "#F3E2B8")
p.area(poly(272, 520, 688, 520, 684, 560, 276, 560), "#C2443A")
p.area(poly(*[v for i in range(24) for v in (r1(480 + 40 * math.sin(2 * math.pi * i / 24) ** 3),
    r1(650 - 3 * (13 * math.cos(2 * math.pi * i / 24) - 5 * math.cos(4 * math.pi * i / 24) - 2 * math.cos(6 * math.pi * i / 24) - math.cos(8 * math.pi * i / 24))))]),
    "#E8403A")
p.shape(ellipse(740, 560, 80, 110, 41, -90, 90))
p.area(ellipse(480, 420, 220, 40, 41), "#7A4A2C")
p.shape(ellipse(480, 420, 220, 40, 41))
p.shape(ellipse(480, 830, 330, 50, 41), "#E8E2D8")
p.shape(rect(720, 770, 790, 830), "#FFFFFF")
for x in (400, 480, 560):
    p.stroke([r1(x + 20 * math.sin(i * 0.8)) if k == 0 else r1(350 - i * 20) for i in range(10) for k in (0, 1)])

p = pic("pizzapunt", 1)
p.shape(poly(200, 250, 800, 250, 500, 880), "#FFD45C")
p.shape(poly(180, 200, 820, 200, 820, 280, 180, 280), "#D9905A")
for cx, cy in ((380, 380), (560, 420), (480, 560), (520, 700)):
    p.shape(circle(cx, cy, 45, 31), "#D9342B")
p.area(circle(620, 330, 20, 21), "#5BAA44")
p.area(circle(420, 480, 20, 21), "#5BAA44")
p.area(circle(600, 560, 18, 21), "#2F3640")
p.area(circle(440, 640, 18, 21), "#2F3640")

p = pic("kikker", 1)
p.shape(ellipse(500, 620, 300, 220), "#5BAA44")
p.shape(circle(370, 380, 90), "#5BAA44")
p.shape(circle(630, 380, 90), "#5BAA44")
p.shape(circle(370, 380, 50, 41), "#FFFFFF")
p.shape(circle(630, 380, 50, 41), "#FFFFFF")
p.area(circle(370, 385, 22, 25), "#2B2622")
p.area(circle(630, 385, 22, 25), "#2B2622")
p.stroke(arc(500, 540, 150, 20, 160, 24))
p.shape(ellipse(290, 830, 110, 40, 31), "#4A9238")
p.shape(ellipse(710, 830, 110, 40, 31), "#4A9238")
p.area(ellipse(500, 700, 150, 90, 41), "#A9D98E")
p.area(circle(330, 560, 28, 25), "#F59A8C")
p.area(circle(670, 560, 28, 25), "#F59A8C")

p = pic("muisje", 1)
p.shape(circle(340, 330, 100), "#B8B0A4")
p.shape(circle(660, 330, 100), "#B8B0A4")
p.area(circle(340, 330, 55, 41), "#F7B8C8")
p.area(circle(660, 330, 55, 41), "#F7B8C8")
p.shape(ellipse(500, 520, 200, 180), "#B8B0A4")
eyes(p, 500, 490, 70, 18)
p.shape(circle(500, 580, 28, 25), "#F59A8C")
p.shape(poly(180, 880, 340, 880, 340, 790, 180, 850), "#FFD45C")
p.area(circle(290, 845, 18, 21), "#E0B040")
for dy in (-12, 12):
    p.stroke(line(450, 590 + dy, 330, 580 + dy * 2))
    p.stroke(line(550, 590 + dy, 670, 580 + dy * 2))
p.stroke([r1(500 + i * 12) if k == 0 else r1(720 + 50 * math.sin(i * 0.35)) for i in range(30) for k in (0, 1)])

p = pic("robotje", 1)
p.shape(rect(340, 230, 660, 460), "#B8C4D0")
p.shape(rect(300, 480, 700, 800), "#8FA3B8")
p.shape(circle(430, 330, 40, 31), "#FFD45C")
p.shape(circle(570, 330, 40, 31), "#FFD45C")
p.shape(rect(430, 400, 570, 430), "#2F3640")
p.stroke(line(500, 230, 500, 150))
p.shape(circle(500, 140, 20, 21), "#E8403A")
p.shape(rect(220, 520, 290, 720), "#B8C4D0")
p.shape(rect(710, 520, 780, 720), "#B8C4D0")
p.shape(rect(360, 800, 450, 890), "#7A7E86")
p.shape(rect(550, 800, 640, 890), "#7A7E86")
p.shape(circle(500, 620, 50, 31), "#E8403A")
p.shape(circle(420, 720, 22, 25), "#4FA3E0")
p.shape(circle(580, 720, 22, 25), "#5BAA44")

# ---- Level 2

p = pic("vosje", 2)
p.shape(poly(300, 180, 420, 360, 250, 380), "#E98A2A")
p.shape(poly(700, 180, 580, 360, 750, 380), "#E98A2A")
p.shape(poly(220, 360, 780, 360, 500, 720), "#E98A2A")
p.shape(poly(330, 520, 500, 720, 670, 520, 500, 600), "#FFFFFF")
p.area(poly(300, 210, 390, 350, 290, 360), "#2B2622")
p.area(poly(700, 210, 610, 350, 710, 360), "#2B2622")
eyes(p, 500, 470, 90, 18)
p.shape(circle(500, 700, 28, 25), "#2B2622")
p.shape(ellipse(640, 800, 220, 80), "#E98A2A")
p.shape(ellipse(820, 770, 60, 40, 31), "#FFFFFF")

p = pic("draakje", 2)
p.shape(ellipse(480, 620, 230, 170), "#5BAA44")
p.shape(circle(680, 380, 120), "#5BAA44")
p.shape(poly(300, 560, 180, 420, 240, 620), "#8FCB6A")
p.shape(poly(420, 460, 340, 260, 520, 450), "#8FCB6A")
p.shape(poly(260, 660, 140, 760, 180, 820, 280, 720), "#5BAA44")
for x in (400, 470, 540):
    p.shape(poly(x, 455, x + 35, 400, x + 70, 460), "#F2A03D")
p.area(circle(700, 350, 22, 25), "#2B2622")
p.stroke(arc(690, 420, 60, 20, 120, 12))
p.shape(poly(780, 400, 880, 370, 860, 420, 880, 460), "#F2A03D")
p.shape(poly(620, 270, 640, 200, 680, 265), "#F2A03D")
p.shape(rect(380, 770, 440, 860), "#5BAA44")
p.shape(rect(540, 770, 600, 860), "#5BAA44")
p.area(ellipse(500, 660, 120, 80, 41), "#C9E7A0")

p = pic("treintje", 2)
p.shape(rect(180, 430, 560, 720), "#E8403A")
p.shape(rect(420, 280, 560, 430), "#E8403A")
p.shape(rect(450, 310, 530, 400), "#9FD3F0")
p.shape(rect(220, 330, 300, 430), "#2F3640")
p.shape(poly(200, 330, 320, 330, 300, 290, 220, 290), "#2F3640")
p.shape(rect(600, 480, 860, 720), "#4FA3E0")
p.stroke(line(560, 660, 600, 660))
for cx in (250, 420, 660, 800):
    p.shape(circle(cx, 760, 60, 41), "#2F3640")
    p.area(circle(cx, 760, 20, 21), "#B8B0A4")
p.shape(poly(560, 640, 620, 720, 560, 720), "#FFD45C")
p.area(circle(260, 230, 40, 25), "#D8D8D8")
p.area(circle(320, 170, 50, 25), "#D8D8D8")
p.stroke(line(140, 830, 880, 830))

p = pic("vuurtoren", 2)
p.shape(poly(400, 330, 600, 330, 650, 840, 350, 840), "#FFFFFF")
p.area(poly(390, 430, 610, 430, 620, 520, 380, 520), "#E8403A")
p.area(poly(370, 620, 630, 620, 640, 710, 360, 710), "#E8403A")
p.stroke(line(390, 430, 610, 430))
p.stroke(line(380, 520, 620, 520))
p.stroke(line(370, 620, 630, 620))
p.stroke(line(360, 710, 640, 710))
p.shape(rect(420, 220, 580, 330), "#FFD45C")
p.area(poly(580, 250, 860, 180, 860, 370, 580, 300), "#FFF2A8")
p.shape(poly(400, 220, 600, 220, 500, 140), "#E8403A")
p.shape(rect(470, 740, 530, 840), "#8A5A3C")
p.shape(circle(500, 575, 25, 25), "#9FD3F0")
p.stroke(line(580, 250, 860, 180))
p.stroke(line(580, 300, 860, 370))
p.shape(poly(150, 840, 850, 840, 880, 900, 120, 900), "#9E968A")

p = pic("kasteel", 2)
p.shape(rect(300, 420, 700, 860), "#C9C2B6")
for x0 in (160, 700):
    p.shape(rect(x0, 300, x0 + 140, 860), "#B8B0A4")
    p.shape(poly(x0 - 20, 300, x0 + 160, 300, x0 + 70, 160), "#4F6FA8")
for x0 in (300, 400, 500, 600):
    p.shape(rect(x0 + 10, 370, x0 + 70, 420), "#C9C2B6")
p.shape(poly(430, 860, 430, 700, 500, 640, 570, 700, 570, 860), "#8A5A3C")
p.shape(rect(200, 450, 260, 530), "#2F3640")
p.shape(rect(740, 450, 800, 530), "#2F3640")
p.stroke(line(230, 160, 230, 120))
p.shape(poly(230, 120, 300, 135, 230, 150), "#E8403A")

p = pic("fiets", 2)
p.shape(circle(290, 650, 170), "#F3F3F3")
p.shape(circle(710, 650, 170), "#F3F3F3")
p.area(circle(290, 650, 25, 25), "#7A7E86")
p.area(circle(710, 650, 25, 25), "#7A7E86")
p.stroke(line(290, 650, 460, 650, 630, 430, 380, 430, 290, 650))
p.stroke(line(460, 650, 380, 430))
p.stroke(line(630, 430, 710, 650))
p.stroke(line(380, 430, 360, 370))
p.shape(ellipse(360, 360, 60, 20, 21), "#2F3640")
p.stroke(line(630, 430, 610, 330, 680, 320))
p.shape(ellipse(690, 320, 25, 12, 17), "#2F3640")
p.shape(circle(650, 390, 18, 21), "#FFD45C")
p.shape(circle(460, 650, 35, 25), "#E8403A")
for a in range(0, 360, 45):
    t = math.radians(a)
    p.stroke(line(r1(290 + 30 * math.cos(t)), r1(650 + 30 * math.sin(t)), r1(290 + 165 * math.cos(t)),
                  r1(650 + 165 * math.sin(t))))

p = pic("monstertje blub", 2)
blob = []
for i in range(60):
    t = 2 * math.pi * i / 60
    r = 270 + 25 * math.sin(5 * t)
    blob += [r1(500 + r * math.cos(t)), r1(560 + r * 0.95 * math.sin(t))]
p.shape(closed(blob), "#9B6BD6")
p.shape(circle(420, 470, 70), "#FFFFFF")
p.shape(circle(600, 440, 90), "#FFFFFF")
p.area(circle(430, 480, 30, 25), "#2B2622")
p.area(circle(610, 450, 38, 25), "#2B2622")
p.shape(poly(380, 640, 620, 640, 560, 720, 440, 720), "#5A2E6E")
p.shape(poly(430, 640, 460, 640, 445, 675), "#FFFFFF")
p.shape(poly(540, 640, 570, 640, 555, 675), "#FFFFFF")
p.shape(ellipse(330, 270, 30, 80, 31), "#9B6BD6")
p.shape(ellipse(680, 260, 30, 80, 31), "#9B6BD6")
p.shape(circle(330, 190, 30, 25), "#FFD45C")
p.shape(circle(680, 180, 30, 25), "#FFD45C")
p.area(circle(620, 760, 30, 25), "#B894E6")
p.area(circle(380, 780, 25, 25), "#B894E6")

p = pic("ufo", 2)
p.shape(ellipse(500, 380, 160, 140, 61, 180, 360), "#9FD3F0")
p.stroke(line(340, 380, 660, 380))
p.shape(ellipse(500, 440, 340, 90), "#B8C4D0")
for cx in (300, 400, 500, 600, 700):
    p.shape(circle(cx, 450, 25, 25), "#FFD45C")
p.area(poly(420, 520, 580, 520, 720, 880, 280, 880), "#FFF2A8")
p.stroke(line(420, 520, 280, 880))
p.stroke(line(580, 520, 720, 880))
p.area(circle(500, 300, 40, 25), "#5BAA44")
p.area(circle(485, 290, 8, 13), "#2B2622")
p.area(circle(515, 290, 8, 13), "#2B2622")
p.stroke(line(500, 260, 500, 220))
p.shape(circle(500, 210, 14, 17), "#E8403A")

p = pic("schildpad", 2)
p.shape(ellipse(780, 600, 90, 70, 41), "#8FCB6A")
p.shape(ellipse(480, 600, 300, 220, 61, 180, 360), "#5E8F3A")
p.stroke(line(180, 600, 780, 600))
for x in (290, 680):
    p.shape(ellipse(x, 660, 60, 50, 31), "#8FCB6A")
p.area(circle(800, 585, 14, 17), "#2B2622")
p.stroke(poly(400, 430, 560, 430, 610, 520, 560, 600, 400, 600, 350, 520))
p.stroke(line(400, 430, 330, 390))
p.stroke(line(560, 430, 630, 390))
p.stroke(line(350, 520, 200, 520))
p.stroke(line(610, 520, 770, 520))
p.area(ellipse(480, 520, 90, 60, 31), "#7FB04F")
p.area(ellipse(290, 560, 50, 30, 25), "#7FB04F")
p.area(ellipse(680, 560, 50, 30, 25), "#7FB04F")
p.shape(poly(180, 600, 130, 620, 180, 630), "#8FCB6A")

p = pic("olifant", 2)
p.shape(ellipse(520, 560, 300, 220), "#A8B0BC")
p.shape(circle(300, 430, 160), "#A8B0BC")
p.shape(ellipse(400, 420, 120, 170, 41), "#BDC4CF")
p.stroke([r1(200 - 40 * math.sin(i / 8)) if k == 0 else r1(500 + i * 12) for i in range(30) for k in (0, 1)])
p.stroke([r1(250 - 40 * math.sin(i / 8)) if k == 0 else r1(520 + i * 11) for i in range(30) for k in (0, 1)])
p.area(circle(260, 390, 18, 21), "#2B2622")
for x in (320, 430, 600, 710):
    p.shape(rect(x, 700, x + 90, 880), "#A8B0BC")
p.stroke(line(820, 520, 880, 600))
p.shape(poly(200, 520, 150, 580, 180, 590), "#FFFFFF")

p = pic("walvis", 2)
p.shape(poly(*[v for i in range(40) for v in (
    r1(480 + 330 * math.cos(math.radians(180 + i * 180 / 39))),
    r1(600 + 230 * math.sin(math.radians(180 + i * 180 / 39))))] + [810, 600, 650, 780, 300, 780, 150, 600]),
    "#4F7FC4")
p.shape(poly(800, 590, 890, 470, 880, 560, 900, 640), "#4F7FC4")
p.area(poly(190, 640, 640, 640, 560, 760, 300, 760), "#C9E1F5")
p.stroke(line(190, 640, 640, 640))
p.area(circle(300, 520, 22, 25), "#2B2622")
p.stroke(line(450, 370, 450, 250))
p.stroke(line(450, 260, 380, 180))
p.stroke(line(450, 260, 520, 180))
p.shape(poly(370, 150, 385, 175, 370, 190, 355, 175), "#9FD3F0")
p.shape(poly(530, 150, 545, 175, 530, 190, 515, 175), "#9FD3F0")
p.shape(ellipse(560, 660, 70, 30, 31), "#3E6AA8")
p.stroke([r1(150 + i * 25) if k == 0 else r1(860 + 15 * math.sin(i * 0.9)) for i in range(29) for k in (0, 1)])

p = pic("theepot", 2)
p.shape(ellipse(500, 600, 260, 220), "#7FB0D8")
p.shape(poly(250, 560, 140, 430, 160, 410, 280, 500), "#7FB0D8")
p.shape(ellipse(780, 590, 70, 110, 41, -90, 90))
p.shape(ellipse(500, 390, 150, 40, 41), "#6A9CC6")
p.shape(circle(500, 330, 30, 25), "#E8403A")
p.area(ellipse(500, 620, 120, 80, 41), "#FFFFFF")
for cx in (440, 500, 560):
    p.area(circle(cx, 620, 18, 21), "#E8403A")
p.shape(ellipse(500, 840, 230, 40, 41), "#6A9CC6")
p.stroke(line(300, 700, 700, 700))

p = pic("hamburger", 2)
p.shape(ellipse(500, 380, 300, 170, 61, 180, 360), "#E0A25A")
p.stroke(line(200, 380, 800, 380))
p.shape(poly(190, 400, 810, 400, 760, 450, 700, 420, 640, 460, 580, 420, 520, 460, 460, 420, 400, 460, 340, 420,
             280, 460, 230, 420), "#5BAA44")
p.shape(rect(200, 460, 800, 520), "#D9342B")
p.shape(rect(190, 520, 810, 600), "#7A4A2C")
p.shape(poly(200, 600, 800, 600, 740, 660, 260, 660), "#FFD45C")
p.shape(rect(210, 660, 790, 760), "#E0A25A")
for cx, cy in ((380, 300), (500, 270), (620, 310), (440, 340)):
    p.area(ellipse(cx, cy, 14, 8, 13), "#F7E6C0")


def check(pictures):
    assert len(pictures) == 41, len(pictures)
    counts = [sum(1 for p in pictures if p.lv == lv) for lv in range(3)]
    assert counts == [14, 14, 13], counts
    assert sum(len(p.fills) for p in pictures) == 377, sum(len(p.fills) for p in pictures)
    for p in pictures:
        assert 4 <= len(p.lines) <= 32, (p.t, len(p.lines))
        assert 2 <= len(p.fills) <= 21, (p.t, len(p.fills))
        last = 0
        for f in p.fills:
            assert last <= f["a"] <= len(p.lines), p.t
            last = f["a"]
        for pts in p.lines + [f["p"] for f in p.fills]:
            for v in pts:
                assert 120 <= v <= 900, (p.t, v)


check(PICTURES)
sun = PICTURES[0]
assert [len(l) // 2 for l in sun.lines] == [2] * 8 + [61, 61, 61, 24]
assert [f["a"] for f in sun.fills] == [8, 9, 10, 12, 12]
SCENES = catalogue_games.scenes()
THEMES = catalogue_games.dice_themes()
catalogue_games.check(SCENES, THEMES)
doc = {"pictures": [p.doc() for p in PICTURES], "dice": THEMES, "techs": catalogue_games.techniques(),
       "scenes": SCENES}
out = os.path.join(os.path.dirname(__file__), "..", "desktop", "src", "games", "pictures", "pictures.json")
os.makedirs(os.path.dirname(out), exist_ok=True)
with open(out, "w", encoding="utf-8") as f:
    f.write(json.dumps(doc, ensure_ascii=False, separators=(",", ":")) + "\n")
print("%d pictures, %d fills, %d bytes" % (len(PICTURES), sum(len(p.fills) for p in PICTURES), os.path.getsize(out)))
