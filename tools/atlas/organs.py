"""The twelve organ systems of the atlas, drawn on one body frame in three looks:
N (natural colours), R (risk: the same drawing in reds, with a red glow) and
Y (tension: in yellows, with a yellow glow).

Organ shapes are given in trunk coordinates (u across the rib cage, v from the sternal
notch to the pubic symphysis, see bodies.py), so that each body places them on its own
proportions. Organ numbers are those of the atlas check boxes.
"""
import bisect
import colorsys
import math

from geometry import (
    Pt,
    add,
    ellipse_points,
    lerp,
    mul,
    normal,
    offset_line,
    point_at,
    poly_path,
    polyline_lengths,
    sample,
    smooth_path,
    tube_sides,
    union_box,
    unit,
)
from svg import Svg

ORGANS = [
    "Бронхо-лёгочная система",
    "Толстый кишечник",
    "Желудок",
    "Селезёнка и поджелудочная железа",
    "Сердце",
    "Тонкий кишечник",
    "Мочевой пузырь",
    "Почки",
    "Сосуды",
    "Гипоталамус, щитовидная железа, надпочечники",
    "Желчный пузырь",
    "Печень",
]

HALO = {"R": "#ff1f1f", "Y": "#ffcc00"}


def _hex(c):
    return (int(c[1:3], 16) / 255.0, int(c[3:5], 16) / 255.0, int(c[5:7], 16) / 255.0)


def _to_hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(v * 255)))) for v in rgb)


def recolour(colour, state):
    """The colour of a natural tone in a look: hue moved to red or yellow, shading kept."""
    if state == "N":
        return colour
    h, l, s = colorsys.rgb_to_hls(*_hex(colour))
    if state == "R":
        return _to_hex(colorsys.hls_to_rgb(0.995, 0.2 + l * 0.68, max(s, 0.88)))
    return _to_hex(colorsys.hls_to_rgb(0.135, 0.3 + l * 0.64, max(s, 0.92)))


class Painter:
    """Collects the drawing of one organ system; the looks replay it with other colours."""

    def __init__(self, frame):
        self.f = frame
        self.k = frame.scale()  # pixels per u unit
        self.ops = []
        self.outlines = []  # (path, box, width): silhouettes that glow in the R and Y looks

    def T(self, u, v, c=False):
        x, y = self.f.trunk(u, v)
        return Pt(x, y, c)

    def Ts(self, pts):
        return [self.T(p[0], p[1], len(p) > 2 and p[2]) for p in pts]

    # --- drawing primitives (colours are natural tones; a look recolours them) ---
    def shape(self, pts, tones, width=1.2, glow=True, focus=(0.38, 0.32), radius=0.8):
        """A closed smooth shape, shaded from its light tone at the focus (fractions of its
        box) to its dark tone at the rim, outlined in the dark tone."""
        d, box = smooth_path(pts)
        if glow:
            self.outlines.append((d, box, 0.0))
        self.ops.append(("shape", d, box, tones, width, focus, radius))

    def tube(self, centre, widths, tones, highlight=True, haustra=0.0, glow=True, outline=1.0, pieces=1):
        """A tube along a smooth centre line; widths in u units (a number or a table over
        the length). In pieces, each piece covers the ones before it, so that a coiled tube
        crosses over itself."""
        line = sample(centre, step=1.5)
        pitch = 0.11 * self.k  # haustra spacing

        def width_at(s, tot):
            w = _interp(widths, s / tot if tot > 0 else 0) * self.k
            if haustra:
                w *= 1.0 + haustra * abs(math.sin(math.pi * s / pitch))
            return w

        left, right, end_cap, start_cap, acc = tube_sides(line, width_at)
        total = acc[-1]
        light, base, dark = tones
        # the outline needs no more than a point every few pixels
        keep = list(range(0, len(line), 2))
        if keep[-1] != len(line) - 1:
            keep.append(len(line) - 1)
        line = [line[i] for i in keep]
        left = [left[i] for i in keep]
        right = [right[i] for i in keep]
        acc = [acc[i] for i in keep]
        if glow:
            d, box = poly_path(left + end_cap + right[::-1] + start_cap)
            self.outlines.append((d, box, 0.0))
        n = len(line)
        bounds = [round(j * (n - 1) / pieces) for j in range(pieces + 1)]
        for j in range(pieces):
            a, b = bounds[j], bounds[j + 1] + 1
            poly = left[a:b] + (end_cap if j == pieces - 1 else []) + right[a:b][::-1]
            poly += start_cap if j == 0 else []
            d, box = poly_path(poly)
            if pieces == 1:
                self.ops.append(("fill", d, box, base, dark, outline))
            else:
                self.ops.append(("fill", d, box, base, None, 0))
                # edges only, so that no seam crosses the tube where two pieces meet
                for edge in (left[a:b], right[a:b]):
                    dd, bb = poly_path(edge, closed=False)
                    self.ops.append(("line", dd, bb, dark, outline, 1.0))
                if j == 0:
                    dd, bb = poly_path([left[0]] + start_cap[::-1] + [right[0]], closed=False)
                    self.ops.append(("line", dd, bb, dark, outline, 1.0))
                if j == pieces - 1:
                    dd, bb = poly_path([left[-1]] + end_cap + [right[-1]], closed=False)
                    self.ops.append(("line", dd, bb, dark, outline, 1.0))
            if haustra:
                # creases between the pouches
                for m in range(1, int(total / pitch) + 1):
                    s = m * pitch
                    if s >= total - 2 or not (acc[a] <= s < acc[b - 1]):
                        continue
                    p, dirn = point_at(line, acc, s)
                    w = width_at(s, total) * 0.5
                    nrm = normal(dirn)
                    q1, q2 = add(p, mul(nrm, w * 0.9)), add(p, mul(nrm, -w * 0.9))
                    mid = add(p, mul(dirn, 0.15 * w))
                    dd, bb = smooth_path([q1, mid, q2], closed=False)
                    self.ops.append(("line", dd, bb, dark, 1.0, 0.7))
            if highlight:
                seg = line[a:b]
                offs = [width_at(acc[i], total) * 0.2 for i in range(a, b)]
                hl = offset_line(seg, offs)
                dd, bb = poly_path(hl, closed=False)
                w = max(0.8, width_at(acc[(a + b) // 2], total) * 0.2)
                self.ops.append(("line", dd, bb, light, w, 0.7))

    def vessel(self, centre, widths, tones, outline=0.8, glow=True):
        """A blood vessel as stroked centre lines: its width falls in steps along it, the
        outline is a wider dark stroke under the whole vessel."""
        line = sample(centre, step=1.0)
        acc = polyline_lengths(line)
        total = acc[-1]
        light, base, dark = tones
        steps = max(1, min(8, int(total / 25)))
        parts = []
        for j in range(steps):
            a = bisect.bisect_left(acc, total * j / steps)
            b = bisect.bisect_left(acc, total * (j + 1) / steps)
            seg = line[max(0, a - 1):b + 1]
            if len(seg) < 2:
                continue
            w = _interp(widths, (j + 0.5) / steps) * self.k
            pick = seg[:: max(1, len(seg) // max(2, int(len(seg) / 12)))]
            if pick[-1] != seg[-1]:
                pick.append(seg[-1])
            parts.append((pick, w))
        if glow and parts:
            whole = line[:: 12] + [line[-1]]
            d, box = smooth_path(whole, closed=False)
            self.outlines.append((d, box, max(w for _, w in parts)))
        for pick, w in parts:
            d, box = smooth_path(pick, closed=False)
            self.ops.append(("stroke", d, box, dark, w + 2 * outline, 1.0))
        for pick, w in parts:
            d, box = smooth_path(pick, closed=False)
            self.ops.append(("stroke", d, box, base, w, 1.0))
        for pick, w in parts:
            if w < 2.5:
                continue
            d, box = smooth_path(offset_line(pick, w * 0.2), closed=False)
            self.ops.append(("stroke", d, box, light, w * 0.22, 0.7))

    def line(self, pts, tone, width=1.0, opacity=1.0, closed=False, fixed=False):
        """A stroked curve; fixed ones keep their colour in every look."""
        d, box = smooth_path(pts, closed=closed)
        self.ops.append(("fixed" if fixed else "line", d, box, tone, width, opacity))

    def plain(self, pts, fill, stroke=None, width=1.0, opacity=1.0, fixed=False):
        """A flat shape; fixed shapes keep their colour in every look (context drawings)."""
        d, box = smooth_path(pts)
        self.ops.append(("plain", d, box, fill, stroke, width, opacity, fixed))

    # --- one look ---
    def render(self, state, glow_scale=1.0):
        s = Svg()
        if state != "N":
            colour = HALO[state]
            for width, opacity in ((15, 0.10), (9, 0.16), (4.5, 0.3)):
                for d, box, w in self.outlines:
                    s.path(d, box, stroke=colour, width=width * glow_scale + w, opacity=opacity)
        else:
            # the N look takes the glow's margin into its box without drawing it, so that
            # the three pictures of an organ have one size and one position
            for d, box, w in self.outlines:
                s.grow(box, (15 * glow_scale + w) / 2)
        rc = lambda c: recolour(c, state)  # noqa: E731
        for op in self.ops:
            kind = op[0]
            if kind == "shape":
                _, d, box, (light, base, dark), width, focus, radius = op
                fill = s.radial(
                    [(0, rc(light)), (0.55, rc(base)), (1, rc(dark))], focus[0], focus[1], radius
                )
                s.path(d, box, fill=fill, stroke=rc(dark), width=width)
            elif kind == "fill":
                _, d, box, base, dark, width = op
                s.path(d, box, fill=rc(base), stroke=rc(dark) if dark else None, width=width)
            elif kind in ("line", "stroke", "fixed"):
                _, d, box, tone, width, opacity = op
                s.path(d, box, stroke=tone if kind == "fixed" else rc(tone), width=width, opacity=opacity)
            elif kind == "plain":
                _, d, box, fill, stroke, width, opacity, fixed = op
                f = fill if fixed or fill == "none" else rc(fill)
                st = stroke if (fixed or not stroke) else rc(stroke)
                s.path(d, box, fill=f, stroke=st, width=width, opacity=opacity)
        return s


def _interp(table, t):
    """Piecewise linear table [(t, value), ...] or a constant."""
    if not isinstance(table, (list, tuple)):
        return table
    if t <= table[0][0]:
        return table[0][1]
    for (t0, v0), (t1, v1) in zip(table, table[1:]):
        if t <= t1:
            return v0 + (v1 - v0) * (t - t0) / (t1 - t0) if t1 > t0 else v1
    return table[-1][1]


# Natural tones (light, base, dark).
LUNG = ("#f7d3d6", "#e59ca4", "#b65f6b")
CARTILAGE = ("#fbf7f0", "#e6dccf", "#a39484")
COLON = ("#f2d2b8", "#d9a47f", "#966045")
STOMACH = ("#f9d7cc", "#e9a696", "#ad6456")
SPLEEN = ("#c4738c", "#8f4058", "#5a2135")
PANCREAS = ("#fae7c6", "#eec68e", "#b0854e")
HEART = ("#e8806f", "#c2433b", "#7c211d")
SMALL = ("#fcdcd6", "#efaca2", "#b46a62")
BLADDER = ("#f9e0d4", "#e8b5a0", "#ad7862")
KIDNEY = ("#dd8c7e", "#b4574c", "#702b25")
PELVIS = ("#f8ecd0", "#ead29e", "#ab8e58")
ARTERY = ("#f58a7e", "#d33c33", "#8a1c17")
VEIN = ("#98b2ea", "#4d70c3", "#283f7c")
THYROID = ("#e4918a", "#bb5650", "#792c29")
ADRENAL = ("#f4cc7d", "#d89a3d", "#93601f")
HYPO = ("#f3bcc2", "#d9818c", "#974553")
GALL = ("#a6d585", "#62a04b", "#356a29")
DUCT = ("#c4e0a6", "#86b35f", "#4d7a34")
LIVER = ("#d27d6a", "#a5483a", "#63231a")


def lungs(p):
    k = p.k
    right = [
        (-0.33, -0.075), (-0.5, -0.03), (-0.68, 0.06), (-0.82, 0.2), (-0.885, 0.33),
        (-0.87, 0.45, True), (-0.7, 0.425), (-0.5, 0.385), (-0.3, 0.365), (-0.15, 0.365, True),
        (-0.11, 0.3), (-0.12, 0.2), (-0.14, 0.12), (-0.15, 0.05), (-0.2, -0.03),
    ]
    left = [
        (0.33, -0.075), (0.2, -0.03), (0.14, 0.05), (0.12, 0.13), (0.16, 0.2), (0.27, 0.25),
        (0.31, 0.32), (0.29, 0.405, True), (0.45, 0.42), (0.68, 0.45), (0.86, 0.475, True),
        (0.885, 0.35), (0.84, 0.2), (0.69, 0.06), (0.5, -0.03),
    ]
    # trachea with its rings and the main bronchi, behind the lungs' medial edges
    top = p.f.body["chin_v"] * 0.55
    p.tube(p.Ts([(0, top), (0, 0.02), (0, 0.085)]), 0.1, CARTILAGE, highlight=False)
    p.tube(p.Ts([(0, 0.085), (-0.08, 0.11), (-0.16, 0.14)]), 0.07, CARTILAGE, highlight=False)
    p.tube(p.Ts([(0, 0.085), (0.08, 0.115), (0.16, 0.15)]), 0.065, CARTILAGE, highlight=False)
    n = 9
    for j in range(n):
        v = top + (0.07 - top) * (j + 0.5) / n
        p.line([p.T(-0.045, v), p.T(0, v + 0.004), p.T(0.045, v)], CARTILAGE[2], 0.9, 0.8)
    for pts in (right, left):
        p.shape(p.Ts(pts), LUNG, focus=(0.45, 0.3), radius=0.85)
    # fissures between the lobes
    p.line(p.Ts([(-0.85, 0.24), (-0.6, 0.3), (-0.32, 0.36)]), LUNG[2], 1.1, 0.8)
    p.line(p.Ts([(-0.7, 0.28), (-0.45, 0.235), (-0.16, 0.215)]), LUNG[2], 1.1, 0.8)
    p.line(p.Ts([(0.85, 0.19), (0.62, 0.3), (0.4, 0.41)]), LUNG[2], 1.1, 0.8)
    # bronchial tree
    tree = [
        [(-0.14, 0.135), (-0.3, 0.07), (-0.42, -0.0)],
        [(-0.3, 0.07), (-0.34, -0.01)],
        [(-0.14, 0.135), (-0.38, 0.16), (-0.6, 0.15)],
        [(-0.38, 0.16), (-0.55, 0.22)],
        [(-0.15, 0.14), (-0.3, 0.25), (-0.55, 0.32)],
        [(-0.3, 0.25), (-0.28, 0.33)],
        [(-0.3, 0.25), (-0.72, 0.35)],
        [(0.15, 0.15), (0.32, 0.08), (0.44, 0.0)],
        [(0.32, 0.08), (0.58, 0.1)],
        [(0.15, 0.15), (0.45, 0.2), (0.7, 0.24)],
        [(0.45, 0.2), (0.5, 0.33)],
        [(0.45, 0.2), (0.72, 0.37)],
    ]
    for br in tree:
        p.line(p.Ts(br), "#c77a84", max(1.0, 0.022 * k), 0.75)


def heart(p):
    # roots of the great vessels (superior vena cava, pulmonary trunk, aorta), then the heart
    p.tube(p.Ts([(-0.1, 0.16), (-0.1, 0.06), (-0.11, -0.005)]), 0.085, VEIN, glow=False)
    p.tube(p.Ts([(0.04, 0.17), (0.01, 0.08), (0.03, 0.01), (0.1, -0.005), (0.14, 0.04), (0.13, 0.1)]),
           0.1, ARTERY, glow=False)
    p.tube(p.Ts([(0.11, 0.17), (0.13, 0.105), (0.2, 0.08), (0.28, 0.085)]), 0.085, VEIN, glow=False)
    pts = [
        (-0.09, 0.095), (-0.15, 0.12), (-0.2, 0.17), (-0.215, 0.25), (-0.19, 0.32), (-0.12, 0.36),
        (0.04, 0.385), (0.24, 0.38), (0.42, 0.36, True), (0.47, 0.31), (0.44, 0.23), (0.36, 0.165),
        (0.3, 0.14), (0.24, 0.125), (0.14, 0.125), (0.04, 0.115),
    ]
    p.shape(p.Ts(pts), HEART, focus=(0.35, 0.3), radius=0.8)
    # right auricle, left auricle, and the grooves with their coronary vessels
    p.shape(p.Ts([(-0.09, 0.105), (-0.01, 0.115), (0.0, 0.15), (-0.07, 0.165), (-0.14, 0.14)]), HEART,
            width=1.0, glow=False, focus=(0.4, 0.3))
    p.shape(p.Ts([(0.24, 0.13), (0.33, 0.135), (0.37, 0.17), (0.31, 0.185), (0.25, 0.165)]), HEART,
            width=1.0, glow=False, focus=(0.4, 0.3))
    p.line(p.Ts([(-0.06, 0.16), (-0.1, 0.25), (-0.04, 0.345)]), HEART[2], 1.3, 0.55)
    p.line(p.Ts([(0.17, 0.135), (0.21, 0.24), (0.31, 0.37)]), "#f0d79c", 0.03 * p.k, 0.9)
    p.line(p.Ts([(0.17, 0.135), (0.21, 0.24), (0.31, 0.37)]), "#e15a4c", 1.2, 0.9)
    p.line(p.Ts([(0.21, 0.24), (0.33, 0.27), (0.4, 0.3)]), "#e15a4c", 1.0, 0.7)


def liver(p):
    pts = [
        (-0.89, 0.41), (-0.8, 0.345), (-0.6, 0.305), (-0.35, 0.315), (-0.1, 0.335), (0.12, 0.35),
        (0.32, 0.37), (0.48, 0.4), (0.57, 0.435, True), (0.42, 0.465), (0.2, 0.485), (0.05, 0.495),
        (0.0, 0.51, True), (-0.12, 0.525), (-0.3, 0.55), (-0.42, 0.57), (-0.55, 0.585),
        (-0.7, 0.59), (-0.84, 0.565), (-0.91, 0.49),
    ]
    p.shape(p.Ts(pts), LIVER, focus=(0.3, 0.25), radius=0.9)
    p.line(p.Ts([(0.0, 0.508), (0.03, 0.43), (0.05, 0.355)]), LIVER[2], 1.3, 0.75)
    p.line(p.Ts([(-0.75, 0.37), (-0.5, 0.345), (-0.25, 0.36)]), LIVER[0], 2.0, 0.35)


def gallbladder(p):
    # cystic and common bile ducts, then the pear of the bladder
    p.tube(p.Ts([(-0.33, 0.485), (-0.28, 0.495), (-0.24, 0.48), (-0.21, 0.455)]), 0.022, DUCT,
           highlight=False)
    p.tube(p.Ts([(-0.24, 0.48), (-0.21, 0.53), (-0.17, 0.575)]), 0.026, DUCT, highlight=False)
    body = p.Ts([(-0.44, 0.615), (-0.42, 0.56), (-0.38, 0.515), (-0.33, 0.485)])
    p.tube(body, [(0, 0.17), (0.35, 0.15), (0.75, 0.09), (1, 0.045)], GALL, highlight=True)


def stomach(p):
    p.tube(p.Ts([(0.06, 0.25), (0.14, 0.32), (0.23, 0.375)]), 0.065, STOMACH, highlight=False)
    pts = [
        (0.2, 0.375), (0.24, 0.33), (0.34, 0.305), (0.46, 0.315), (0.56, 0.35), (0.61, 0.41),
        (0.6, 0.48), (0.53, 0.55), (0.42, 0.6), (0.3, 0.62), (0.17, 0.615), (0.06, 0.59),
        (-0.02, 0.56), (-0.07, 0.535), (-0.1, 0.52, True), (-0.09, 0.498, True), (-0.02, 0.508),
        (0.06, 0.526), (0.16, 0.535), (0.25, 0.51), (0.3, 0.46), (0.3, 0.41), (0.26, 0.385, True),
    ]
    p.shape(p.Ts(pts), STOMACH, focus=(0.5, 0.25), radius=0.85)
    # folds of the lining along the greater curvature, the pyloric sphincter
    for a in (0.3, 0.45, 0.6):
        p.line(p.Ts([(0.33 + 0.1 * a, 0.34 + 0.03 * a), (0.5 - 0.05 * a, 0.44 + 0.02 * a),
                     (0.35 - 0.1 * a, 0.55 + 0.01 * a), (0.12, 0.56 - 0.005 * a)]),
               STOMACH[2], 1.0, 0.45)
    p.line(p.Ts([(-0.06, 0.5), (-0.06, 0.535)]), STOMACH[2], 1.6, 0.8)


def spleen_pancreas(p):
    spleen = [
        (0.74, 0.375), (0.84, 0.375), (0.92, 0.415), (0.955, 0.485), (0.92, 0.55), (0.83, 0.575),
        (0.77, 0.535), (0.79, 0.485), (0.76, 0.435),
    ]
    p.shape(p.Ts(spleen), SPLEEN, focus=(0.6, 0.3), radius=0.9)
    p.line(p.Ts([(0.8, 0.445), (0.82, 0.505)]), SPLEEN[2], 1.2, 0.6)
    centre = p.Ts([(-0.08, 0.615), (0.03, 0.6), (0.2, 0.575), (0.4, 0.545), (0.58, 0.51), (0.76, 0.485)])
    p.tube(centre, [(0, 0.17), (0.15, 0.13), (0.3, 0.095), (0.8, 0.08), (1, 0.055)], PANCREAS,
           highlight=False)
    # the main duct and the lobules
    duct = p.Ts([(-0.05, 0.615), (0.03, 0.602), (0.2, 0.577), (0.4, 0.547), (0.58, 0.512), (0.72, 0.49)])
    p.line(duct, PANCREAS[2], 1.1, 0.7)
    for j in range(14):
        t = 0.05 + j * 0.068
        u = -0.06 + t * 0.8
        v = 0.615 - t * 0.13
        p.line(p.Ts([(u - 0.02, v - 0.018), (u, v - 0.011)]), PANCREAS[2], 0.9, 0.5)
        p.line(p.Ts([(u + 0.01, v + 0.011), (u + 0.03, v + 0.018)]), PANCREAS[2], 0.9, 0.5)


def colon(p):
    centre = p.Ts([
        (-0.55, 0.885), (-0.63, 0.81), (-0.67, 0.72), (-0.67, 0.63), (-0.63, 0.565), (-0.5, 0.575),
        (-0.25, 0.635), (0.05, 0.655), (0.3, 0.625), (0.5, 0.555), (0.64, 0.5), (0.71, 0.54),
        (0.73, 0.63), (0.72, 0.72), (0.67, 0.8), (0.54, 0.86), (0.36, 0.85), (0.22, 0.89),
        (0.1, 0.89), (0.03, 0.935), (0.02, 1.0), (0.02, 1.04),
    ])
    widths = [(0, 0.22), (0.08, 0.19), (0.3, 0.16), (0.55, 0.14), (0.75, 0.13), (0.88, 0.11),
              (0.95, 0.13), (1, 0.12)]
    p.tube(p.Ts([(-0.5, 0.91), (-0.45, 0.955), (-0.48, 0.995)]), 0.035, COLON, highlight=False)
    p.tube(centre, widths, COLON, haustra=0.1, highlight=True)


def small_intestine(p):
    f = p.f
    k = p.k
    # duodenum round the head of the pancreas
    p.tube(p.Ts([(-0.09, 0.51), (-0.16, 0.53), (-0.2, 0.575), (-0.19, 0.64), (-0.1, 0.675),
                 (0.05, 0.67), (0.16, 0.645), (0.21, 0.61)]), 0.085, SMALL)
    # the mesentery behind the loops
    p.plain(p.Ts([(0.3, 0.66), (0.45, 0.7), (0.48, 0.79), (0.4, 0.87), (0.2, 0.91), (-0.1, 0.915),
                  (-0.38, 0.89), (-0.47, 0.8), (-0.43, 0.71), (-0.25, 0.67), (0.0, 0.675)]),
            SMALL[1], SMALL[2], 0.8, 0.85)
    # jejunum and ileum: rows of loops, each loop over the one before, ending at the caecum
    cu, cv, rx, ry = 0.0, 0.79, 0.44, 0.105
    rows = 5
    pts = [f.trunk(0.21, 0.61), f.trunk(0.36, 0.655)]
    for r in range(rows):
        v = cv - ry + (r + 0.5) * 2 * ry / rows
        half = rx * math.sqrt(max(0.1, 1 - ((v - cv) / (ry * 1.3)) ** 2))
        xa, y = f.trunk(cu + half, v)
        xb, _ = f.trunk(cu - half, v)
        x0, x1 = (xa, xb) if r % 2 == 0 else (xb, xa)
        radius = (0.06 + 0.012 * ((r * 7) % 3)) * k
        span = abs(x1 - x0) - 2 * radius
        coils = max(2, int(round(span / (0.15 * k))))
        steps = coils * 12
        direction = 1 if x1 > x0 else -1
        phase = r * 1.3
        for j in range(steps + 1):
            t = 2 * math.pi * j / 12
            wob = 1 + 0.25 * math.sin(0.7 * t + phase)
            x = x0 + direction * (radius + span * j / steps - radius * 0.95 * wob * math.sin(t))
            yy = y - radius * 0.55 * wob * math.cos(t) * (1 if r % 2 == 0 else -1)
            pts.append((x, yy))
    pts.append(f.trunk(-0.44, 0.845))
    pts.append(f.trunk(-0.52, 0.83))
    p.tube([Pt(*q) for q in pts], 0.07, SMALL, pieces=max(1, len(pts) // 6))


def bladder(p):
    p.tube(p.Ts([(0, 1.02), (0, 1.075)]), 0.05, BLADDER, highlight=False)
    pts = [
        (0, 0.862), (0.12, 0.872), (0.195, 0.912), (0.205, 0.962), (0.15, 1.0), (0.07, 1.02),
        (0.03, 1.035, True), (-0.03, 1.035, True), (-0.07, 1.02), (-0.15, 1.0), (-0.205, 0.962),
        (-0.195, 0.912), (-0.12, 0.872),
    ]
    p.shape(p.Ts(pts), BLADDER, focus=(0.4, 0.3), radius=0.8)
    p.line(p.Ts([(-0.12, 0.93), (0, 1.0), (0.12, 0.93)]), BLADDER[2], 1.0, 0.45)


def _kidney(p, cu, cv, side):
    """A kidney with its hilum towards the midline (side -1 the figure's right, +1 its left);
    returns the hilum in pixels."""
    k = p.k
    L = p.f.trunk(0, 1)[1] - p.f.trunk(0, 0)[1]
    cx, cy = p.f.trunk(cu, cv)
    h = 0.19 * L / 2
    w = 0.16 * k
    tilt = math.radians(-12 * side)

    def rot(dx, dy):
        return (cx + dx * math.cos(tilt) - dy * math.sin(tilt), cy + dx * math.sin(tilt) + dy * math.cos(tilt))

    out = []
    n = 28
    for j in range(n):
        a = 2 * math.pi * j / n
        x, y = math.cos(a) * w, math.sin(a) * h
        if x * side < 0:  # medial side: drawn in at the hilum
            x *= 1 - 0.55 * math.exp(-((y / (0.4 * h)) ** 2))
        out.append(Pt(*rot(x, y)))
    p.shape(out, KIDNEY, focus=(0.5 - 0.15 * side, 0.35), radius=0.8)
    # renal pelvis with its calyces; the ureter leaves at the hilum
    pel = [Pt(*rot(-side * w * 0.5, -0.28 * h)), Pt(*rot(-side * w * 0.25, 0)),
           Pt(*rot(-side * w * 0.5, 0.28 * h)), Pt(*rot(-side * w * 0.75, 0.12 * h))]
    p.shape(pel, PELVIS, width=0.9, glow=False)
    return rot(-side * w * 0.7, 0.15 * h)


def kidneys(p):
    f = p.f
    v_of = lambda y: (y - f.trunk(0, 0)[1]) / (f.trunk(0, 1)[1] - f.trunk(0, 0)[1])  # noqa: E731
    for cu, cv, side in ((-0.47, 0.605, -1), (0.47, 0.58, 1)):
        hx, hy = _kidney(p, cu, cv, side)
        u0, v0 = (hx - f.cx) / p.k, v_of(hy)
        p.tube(p.Ts([(u0, v0), (side * 0.3, v0 + 0.06), (side * 0.27, 0.75), (side * 0.25, 0.85),
                     (side * 0.17, 0.905)]), 0.03, PELVIS, highlight=False)


def endocrine(p):
    f = p.f
    b = f.body
    hu = f.hu
    # the outline of the brain as a faint, fixed context for the hypothalamus and the pituitary
    hy, hw = b["head"]
    brain = [f.px(x * hw, y) for x, y in (
        (0, hy - 0.3), (-0.5, hy - 0.27), (-0.78, hy - 0.13), (-0.82, hy + 0.0), (-0.66, hy + 0.09),
        (-0.3, hy + 0.07), (0, hy + 0.045), (0.3, hy + 0.07), (0.66, hy + 0.09), (0.82, hy + 0.0),
        (0.78, hy - 0.13), (0.5, hy - 0.27))]
    p.plain([Pt(*q) for q in brain], "none", "#8da0b6", 1.1, 0.6, fixed=True)
    p.line([Pt(*f.px(0, hy - 0.3)), Pt(*f.px(0.01, hy - 0.12)), Pt(*f.px(0, hy + 0.045))], "#8da0b6", 0.9, 0.45,
           fixed=True)
    # hypothalamus, stalk and pituitary
    cx, cy = f.px(0, hy + 0.0)
    p.shape([Pt(*q) for q in ellipse_points(cx, cy, 0.1 * hu * hw / 0.38, 0.045 * hu, 16)], HYPO, width=1.0)
    sx, sy = f.px(0, hy + 0.1)
    p.tube([Pt(cx, cy + 0.03 * hu), Pt(sx, sy)], 0.018 * hu / p.k, HYPO, highlight=False)
    p.shape([Pt(*q) for q in ellipse_points(sx, sy + 0.02 * hu, 0.038 * hu, 0.03 * hu, 14)], HYPO, width=1.0)
    # thyroid on the trachea below the larynx
    ty = b["yS"] + (b["chin"] - b["yS"]) * 0.42
    for side in (-1, 1):
        lobe = ellipse_points(f.px(0.085 * side, ty)[0], f.px(0, ty)[1], 0.055 * hu, 0.105 * hu, 16,
                              rot=math.radians(14 * side))
        p.shape([Pt(*q) for q in lobe], THYROID, width=1.0)
    p.tube([Pt(*f.px(-0.06, ty + 0.05)), Pt(*f.px(0, ty + 0.065)), Pt(*f.px(0.06, ty + 0.05))],
           0.045 * hu / p.k, THYROID, highlight=False)
    # adrenal glands capping the kidneys
    for cu, cv, side in ((-0.43, 0.5, -1), (0.42, 0.475, 1)):
        # a flattened cap with its point towards the midline, its base on the upper pole
        pts = [(cu - 0.11, cv + 0.028, True), (cu - 0.07, cv + 0.002), (cu - side * 0.02, cv - 0.03),
               (cu + 0.05, cv - 0.002), (cu + 0.11, cv + 0.03, True), (cu + 0.04, cv + 0.018),
               (cu - 0.04, cv + 0.018)]
        p.shape(p.Ts(pts), ADRENAL, width=1.0)


def vessels(p):
    f = p.f
    b = f.body

    def J(name, side):
        x, y = b[name]
        return (side * abs(x), y)

    def A(a, bname, t, side, medial=0.0):
        """A point of a limb, t of the way from joint a to joint b, moved towards the
        trunk by `medial` head units."""
        pa, pb = J(a, side), J(bname, side)
        x, y = lerp(pa, pb, t)
        return Pt(*f.px(x - side * medial, y))

    def H(x, y, side):
        return Pt(*f.px(side * x, y))

    yS, chin, hy = b["yS"], b["chin"], b["head"][0]
    veins, arteries = [], []
    for side in (-1, 1):
        # legs: femoral vessels from the groin down the inner thigh, behind the knee, to the foot
        arteries.append(([p.T(side * 0.03, 0.74), p.T(side * 0.17, 0.83), p.T(side * 0.27, 0.91),
                          p.T(side * 0.31, 0.98), A("hip", "knee", 0.3, side, 0.03), A("hip", "knee", 0.75, side, 0.06),
                          A("knee", "ankle", 0.05, side, 0.02), A("knee", "ankle", 0.5, side, -0.02),
                          A("knee", "ankle", 0.95, side, -0.02), A("ankle", "foot", 0.8, side, -0.02)],
                         [(0, 0.065), (0.2, 0.05), (0.5, 0.04), (0.8, 0.03), (1, 0.022)]))
        arteries.append(([p.T(side * 0.17, 0.83), p.T(side * 0.14, 0.9), p.T(side * 0.1, 0.96)], 0.03))
        veins.append(([p.T(side * 0.02, 0.76), p.T(side * 0.14, 0.86), p.T(side * 0.2, 0.93),
                       p.T(side * 0.23, 0.99), A("hip", "knee", 0.3, side, 0.1), A("hip", "knee", 0.75, side, 0.12),
                       A("knee", "ankle", 0.05, side, 0.08), A("knee", "ankle", 0.5, side, 0.07),
                       A("knee", "ankle", 0.95, side, 0.06), A("ankle", "foot", 0.8, side, 0.05)],
                      [(0, 0.07), (0.2, 0.055), (0.5, 0.042), (0.8, 0.032), (1, 0.024)]))
        # arms: subclavian, axillary and brachial arteries, radial and ulnar to the palm
        sub_start = p.T(-0.1, -0.06) if side < 0 else p.T(0.16, 0.0)
        arteries.append(([sub_start, p.T(side * 0.35, -0.05), p.T(side * 0.7, 0.0), A("shoulder", "elbow", 0.1, side, 0.04),
                          A("shoulder", "elbow", 0.55, side, 0.04), A("shoulder", "elbow", 0.97, side, 0.0)],
                         [(0, 0.05), (0.4, 0.042), (1, 0.032)]))
        elbow = A("shoulder", "elbow", 0.97, side, 0.0)
        arteries.append(([elbow, A("elbow", "wrist", 0.3, side, -0.03), A("elbow", "wrist", 0.95, side, -0.05),
                          A("wrist", "hand", 0.6, side, -0.03)], [(0, 0.028), (1, 0.018)]))
        arteries.append(([elbow, A("elbow", "wrist", 0.3, side, 0.05), A("elbow", "wrist", 0.95, side, 0.05),
                          A("wrist", "hand", 0.6, side, 0.05)], [(0, 0.026), (1, 0.017)]))
        # arm veins: basilic on the inner side, cephalic on the outer side
        veins.append(([p.T(side * 0.18, -0.03), p.T(side * 0.45, -0.0), p.T(side * 0.72, 0.06),
                       A("shoulder", "elbow", 0.15, side, 0.08), A("shoulder", "elbow", 0.6, side, 0.08),
                       A("elbow", "wrist", 0.1, side, 0.08), A("elbow", "wrist", 0.9, side, 0.08),
                       A("wrist", "hand", 0.4, side, 0.07)], [(0, 0.06), (0.3, 0.04), (1, 0.02)]))
        veins.append(([A("shoulder", "elbow", 0.02, side, -0.06), A("shoulder", "elbow", 0.5, side, -0.07),
                       A("elbow", "wrist", 0.05, side, -0.07), A("elbow", "wrist", 0.9, side, -0.06)],
                      [(0, 0.03), (1, 0.02)]))
        # neck and head: common carotid to the angle of the jaw, its face and temple branches
        car0 = p.T(-0.1, -0.06) if side < 0 else p.T(0.08, -0.02)
        bif = H(0.17, chin - 0.08, side)
        arteries.append(([car0, H(0.11, yS - 0.3, side), H(0.15, yS - 0.45, side), bif], 0.042))
        arteries.append(([bif, H(0.26, chin - 0.16, side), H(0.33, hy + 0.05, side),
                          H(0.32, hy - 0.02, side), H(0.28, hy - 0.1, side)], [(0, 0.024), (1, 0.014)]))
        arteries.append(([bif, H(0.2, chin - 0.02, side), H(0.16, chin - 0.14, side), H(0.14, hy + 0.12, side)],
                         [(0, 0.022), (1, 0.014)]))
        veins.append(([p.T(side * 0.18, -0.03), H(0.2, yS - 0.15, side), H(0.22, yS - 0.35, side),
                       H(0.25, chin - 0.1, side), H(0.3, hy + 0.15, side)], [(0, 0.05), (1, 0.03)]))
        # renal vessels
        ky = 0.605 if side < 0 else 0.58
        arteries.append(([p.T(side * 0.03, ky - 0.03), p.T(side * 0.18, ky - 0.02), p.T(side * 0.34, ky)], 0.035))
        veins.append(([p.T(-0.06, ky - 0.01), p.T(side * 0.18, ky), p.T(side * 0.34, ky + 0.01)], 0.038))
    # the great vessels of the trunk: venae cavae and brachiocephalic veins, the aorta
    veins.insert(0, ([p.T(-0.1, 0.18), p.T(-0.11, 0.05), p.T(-0.12, -0.01), p.T(-0.18, -0.03)], 0.08))
    veins.insert(0, ([p.T(-0.12, -0.01), p.T(0.05, -0.03), p.T(0.18, -0.03)], 0.06))
    veins.insert(0, ([p.T(-0.1, 0.17), p.T(-0.11, 0.33), p.T(-0.08, 0.45), p.T(-0.065, 0.6), p.T(-0.05, 0.7), p.T(0.0, 0.76)],
                     [(0, 0.09), (1, 0.08)]))
    arteries.insert(0, ([p.T(0.02, -0.0), p.T(-0.1, -0.06)], 0.06))  # brachiocephalic trunk
    arteries.insert(0, ([p.T(0.03, 0.17), p.T(-0.01, 0.09), p.T(0.01, 0.025), p.T(0.09, -0.02), p.T(0.18, 0.015),
                         p.T(0.19, 0.1), p.T(0.13, 0.2), p.T(0.08, 0.32), p.T(0.045, 0.5), p.T(0.035, 0.62), p.T(0.03, 0.74)],
                        [(0, 0.1), (0.3, 0.095), (1, 0.07)]))
    # coeliac trunk to liver and spleen, superior mesenteric artery
    arteries.append(([p.T(0.04, 0.47), p.T(-0.1, 0.47), p.T(-0.3, 0.5)], 0.03))
    arteries.append(([p.T(0.04, 0.47), p.T(0.3, 0.47), p.T(0.66, 0.47)], 0.03))
    arteries.append(([p.T(0.035, 0.52), p.T(0.0, 0.62), p.T(-0.06, 0.7), p.T(-0.18, 0.8)], 0.032))
    for centre, widths in veins:
        p.vessel(centre, widths, VEIN)
    for centre, widths in arteries:
        p.vessel(centre, widths, ARTERY)


BUILDERS = [lungs, colon, stomach, spleen_pancreas, heart, small_intestine, bladder, kidneys, vessels,
            endocrine, gallbladder, liver]
GLOW = {9: 0.5, 10: 0.8}


def organ_picture(number, frame):
    """{look: (Svg, (x0, y0, width, height))} of one organ system; the three looks share
    one box so that they lie on the body at the same place."""
    p = Painter(frame)
    BUILDERS[number - 1](p)
    glow = GLOW.get(number, 1.0)
    looks = {state: p.render(state, glow) for state in "NRY"}
    box = None
    for s in looks.values():
        box = union_box(box, s.box)
    x0, y0 = int(math.floor(box[0])) - 1, int(math.floor(box[1])) - 1
    x1, y1 = int(math.ceil(box[2])) + 1, int(math.ceil(box[3])) + 1
    return {state: (s, (x0, y0, x1 - x0, y1 - y0)) for state, s in looks.items()}
