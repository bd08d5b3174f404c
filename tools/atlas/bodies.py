"""The three body figures of the atlas (front view, arms slightly away from the trunk) and
the landmarks that place the organs on them.

Outlines are given for the figure's right side (the viewer's left, x < 0) in head units
from the top of the head, and mirrored. Landmarks:
  yS  sternal notch, yP  pubic symphysis (the trunk frame: v = 0 at yS, v = 1 at yP)
  wC  half width of the rib cage (the trunk frame: u = 1 at x = wC)
  head  (centre y, half width), joints of the limbs for the vessel paths.
"""
from geometry import Pt, corner

CANVAS_W = 560
CANVAS_H = 1200
MARGIN_Y = 22


def _man():
    o = [
        Pt(0, 0),
        Pt(-0.24, 0.05),
        Pt(-0.36, 0.22),
        Pt(-0.385, 0.45),
        Pt(-0.42, 0.5),  # ear
        Pt(-0.415, 0.64),
        Pt(-0.37, 0.68),
        Pt(-0.32, 0.86),
        Pt(-0.23, 0.98),
        Pt(-0.21, 1.12),
        Pt(-0.26, 1.3),
        Pt(-0.55, 1.4),
        Pt(-0.86, 1.5),
        Pt(-1.02, 1.64),
        Pt(-1.1, 1.9),
        Pt(-1.14, 2.35),
        Pt(-1.2, 2.8),
        Pt(-1.28, 3.1),
        Pt(-1.36, 3.55),
        Pt(-1.39, 3.86),
        Pt(-1.45, 4.02),
        Pt(-1.5, 4.25),
        Pt(-1.47, 4.48),
        Pt(-1.38, 4.6),
        Pt(-1.3, 4.5),
        Pt(-1.25, 4.25),
        Pt(-1.2, 4.1),
        Pt(-1.22, 3.95),
        Pt(-1.2, 3.84),
        Pt(-1.1, 3.4),
        Pt(-1.0, 3.0),
        Pt(-0.94, 2.8),
        Pt(-0.9, 2.4),
        corner(-0.84, 2.1),
        Pt(-0.84, 2.35),
        Pt(-0.8, 2.75),
        Pt(-0.7, 3.2),
        Pt(-0.72, 3.55),
        Pt(-0.78, 3.9),
        Pt(-0.77, 4.3),
        Pt(-0.7, 4.9),
        Pt(-0.6, 5.4),
        Pt(-0.6, 5.65),
        Pt(-0.63, 6.05),
        Pt(-0.55, 6.55),
        Pt(-0.45, 7.05),
        Pt(-0.43, 7.3),
        Pt(-0.49, 7.55),
        Pt(-0.47, 7.72),
        corner(-0.36, 7.75),
        corner(-0.17, 7.74),
        Pt(-0.13, 7.6),
        Pt(-0.17, 7.3),
        Pt(-0.18, 6.95),
        Pt(-0.23, 6.3),
        Pt(-0.2, 5.85),
        Pt(-0.14, 5.45),
        Pt(-0.11, 4.8),
        Pt(-0.06, 4.2),
        corner(0, 4.1),
    ]
    hair = [
        Pt(0, -0.035),
        Pt(-0.27, 0.02),
        Pt(-0.39, 0.2),
        Pt(-0.4, 0.43),
        Pt(-0.37, 0.37),
        Pt(-0.35, 0.25),
        Pt(-0.28, 0.18),
        Pt(-0.14, 0.17),
        Pt(0, 0.15),
    ]
    return dict(
        name="Man",
        heads=7.75,
        outline=o,
        hair_front=hair,
        hair_back=None,
        hair_colour=("#7a6a5e", "#4e4038"),
        yS=1.47,
        yP=4.0,
        wC=0.76,
        chin=0.98,
        navel=3.28,
        head=(0.5, 0.38),
        shoulder=(-0.97, 1.78),
        elbow=(-1.08, 2.92),
        wrist=(-1.3, 3.9),
        hand=(-1.38, 4.4),
        hip=(-0.4, 3.95),
        knee=(-0.38, 5.55),
        ankle=(-0.3, 7.3),
        foot=(-0.3, 7.66),
        breasts=False,
        pecs=True,
    )


def _woman():
    o = [
        Pt(0, 0),
        Pt(-0.23, 0.05),
        Pt(-0.35, 0.22),
        Pt(-0.37, 0.45),
        Pt(-0.4, 0.5),
        Pt(-0.395, 0.63),
        Pt(-0.355, 0.67),
        Pt(-0.3, 0.86),
        Pt(-0.2, 0.98),
        Pt(-0.17, 1.1),
        Pt(-0.2, 1.3),
        Pt(-0.45, 1.42),
        Pt(-0.74, 1.52),
        Pt(-0.88, 1.66),
        Pt(-0.94, 1.9),
        Pt(-0.98, 2.35),
        Pt(-1.04, 2.8),
        Pt(-1.12, 3.1),
        Pt(-1.21, 3.55),
        Pt(-1.24, 3.83),
        Pt(-1.3, 3.98),
        Pt(-1.34, 4.2),
        Pt(-1.31, 4.4),
        Pt(-1.23, 4.5),
        Pt(-1.16, 4.41),
        Pt(-1.12, 4.2),
        Pt(-1.08, 4.06),
        Pt(-1.1, 3.92),
        Pt(-1.08, 3.8),
        Pt(-0.98, 3.38),
        Pt(-0.88, 3.0),
        Pt(-0.82, 2.8),
        Pt(-0.78, 2.4),
        corner(-0.72, 2.12),
        Pt(-0.74, 2.4),
        Pt(-0.68, 2.85),
        Pt(-0.58, 3.2),
        Pt(-0.63, 3.52),
        Pt(-0.77, 3.9),
        Pt(-0.78, 4.25),
        Pt(-0.7, 4.85),
        Pt(-0.56, 5.4),
        Pt(-0.55, 5.65),
        Pt(-0.58, 6.05),
        Pt(-0.5, 6.5),
        Pt(-0.41, 6.95),
        Pt(-0.39, 7.17),
        Pt(-0.44, 7.35),
        Pt(-0.42, 7.49),
        corner(-0.32, 7.5),
        corner(-0.15, 7.49),
        Pt(-0.11, 7.37),
        Pt(-0.15, 7.15),
        Pt(-0.16, 6.85),
        Pt(-0.21, 6.3),
        Pt(-0.17, 5.85),
        Pt(-0.11, 5.45),
        Pt(-0.09, 4.85),
        Pt(-0.05, 4.3),
        corner(0, 4.2),
    ]
    hair_back = [
        Pt(0, -0.06),
        Pt(-0.3, 0.0),
        Pt(-0.45, 0.2),
        Pt(-0.47, 0.55),
        Pt(-0.45, 0.9),
        Pt(-0.42, 1.2),
        Pt(-0.5, 1.46),
        Pt(-0.34, 1.44),
        Pt(-0.2, 1.28),
        Pt(0, 1.2),
    ]
    hair_front = [
        Pt(0, -0.06),
        Pt(-0.3, 0.0),
        Pt(-0.44, 0.2),
        Pt(-0.44, 0.5),
        Pt(-0.39, 0.42),
        Pt(-0.36, 0.26),
        Pt(-0.28, 0.16),
        Pt(-0.1, 0.14),
        Pt(0, 0.1),
    ]
    return dict(
        name="Woman",
        heads=7.5,
        outline=o,
        hair_front=hair_front,
        hair_back=hair_back,
        hair_colour=("#8a6a50", "#5a4232"),
        yS=1.47,
        yP=4.1,
        wC=0.66,
        chin=0.97,
        navel=3.33,
        head=(0.5, 0.37),
        shoulder=(-0.84, 1.78),
        elbow=(-0.94, 2.95),
        wrist=(-1.16, 3.88),
        hand=(-1.24, 4.35),
        hip=(-0.42, 4.05),
        knee=(-0.35, 5.55),
        ankle=(-0.28, 7.17),
        foot=(-0.28, 7.42),
        breasts=True,
        pecs=False,
    )


def _child():
    o = [
        Pt(0, 0),
        Pt(-0.3, 0.06),
        Pt(-0.45, 0.26),
        Pt(-0.47, 0.5),
        Pt(-0.51, 0.55),
        Pt(-0.5, 0.68),
        Pt(-0.45, 0.72),
        Pt(-0.37, 0.9),
        Pt(-0.22, 1.0),
        Pt(-0.19, 1.12),
        Pt(-0.24, 1.24),
        Pt(-0.48, 1.32),
        Pt(-0.66, 1.42),
        Pt(-0.76, 1.6),
        Pt(-0.81, 1.95),
        Pt(-0.86, 2.35),
        Pt(-0.93, 2.65),
        Pt(-0.98, 2.95),
        Pt(-1, 3.1),
        Pt(-1.05, 3.22),
        Pt(-1.09, 3.4),
        Pt(-1.06, 3.56),
        Pt(-0.98, 3.63),
        Pt(-0.92, 3.55),
        Pt(-0.89, 3.38),
        Pt(-0.86, 3.27),
        Pt(-0.88, 3.15),
        Pt(-0.86, 3.05),
        Pt(-0.78, 2.75),
        Pt(-0.72, 2.45),
        Pt(-0.68, 2.25),
        Pt(-0.66, 1.95),
        corner(-0.63, 1.8),
        Pt(-0.65, 2.1),
        Pt(-0.63, 2.5),
        Pt(-0.61, 2.85),
        Pt(-0.63, 3.1),
        Pt(-0.64, 3.35),
        Pt(-0.58, 3.8),
        Pt(-0.52, 4.25),
        Pt(-0.5, 4.45),
        Pt(-0.51, 4.75),
        Pt(-0.44, 5.15),
        Pt(-0.4, 5.45),
        Pt(-0.39, 5.6),
        Pt(-0.44, 5.75),
        Pt(-0.42, 5.87),
        corner(-0.32, 5.9),
        corner(-0.15, 5.89),
        Pt(-0.11, 5.78),
        Pt(-0.14, 5.6),
        Pt(-0.16, 5.35),
        Pt(-0.19, 4.8),
        Pt(-0.15, 4.45),
        Pt(-0.1, 4.05),
        Pt(-0.07, 3.65),
        Pt(-0.04, 3.46),
        corner(0, 3.42),
    ]
    hair = [
        Pt(0, -0.045),
        Pt(-0.33, 0.02),
        Pt(-0.49, 0.24),
        Pt(-0.5, 0.5),
        Pt(-0.455, 0.44),
        Pt(-0.43, 0.3),
        Pt(-0.37, 0.26),
        Pt(-0.29, 0.29),
        Pt(-0.21, 0.245),
        Pt(-0.12, 0.275),
        Pt(-0.05, 0.235),
        Pt(0, 0.25),
    ]
    return dict(
        name="Child",
        heads=5.9,
        outline=o,
        hair_front=hair,
        hair_back=None,
        hair_colour=("#a3825c", "#6e5436"),
        yS=1.3,
        yP=3.38,
        wC=0.6,
        chin=0.99,
        navel=2.72,
        head=(0.55, 0.46),
        shoulder=(-0.71, 1.6),
        elbow=(-0.8, 2.5),
        wrist=(-0.96, 3.2),
        hand=(-1.0, 3.48),
        hip=(-0.34, 3.3),
        knee=(-0.33, 4.5),
        ankle=(-0.27, 5.6),
        foot=(-0.27, 5.8),
        breasts=False,
        pecs=False,
    )


BODIES = [_child(), _woman(), _man()]
for _b in BODIES:
    _b["chin_v"] = (_b["chin"] - _b["yS"]) / (_b["yP"] - _b["yS"])


class Frame:
    """Maps head units and trunk coordinates of one body to canvas pixels."""

    def __init__(self, body):
        self.body = body
        self.hu = (CANVAS_H - 2 * MARGIN_Y) / body["heads"]
        self.cx = CANVAS_W / 2.0
        self.top = MARGIN_Y

    def px(self, x, y):
        """Head units (x from the midline, y from the top of the head) to pixels."""
        return (self.cx + x * self.hu, self.top + y * self.hu)

    def trunk(self, u, v):
        """Trunk coordinates to pixels: u across the rib cage (+1 the figure's left side, the
        viewer's right), v from the sternal notch (0) to the pubic symphysis (1)."""
        b = self.body
        return self.px(u * b["wC"], b["yS"] + v * (b["yP"] - b["yS"]))

    def scale(self):
        """Pixels per trunk u unit."""
        return self.body["wC"] * self.hu

    def joint(self, name, side):
        x, y = self.body[name]
        return self.px(x * side, y)
