"""Plane geometry for the atlas pictures: smooth outlines through key points, tubes along a
centre line, bounding boxes and SVG path text. Standard library only."""
import math


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def mul(a, k):
    return (a[0] * k, a[1] * k)


def length(a):
    return math.hypot(a[0], a[1])


def unit(a):
    n = length(a)
    return (a[0] / n, a[1] / n) if n > 1e-12 else (0.0, 0.0)


def normal(a):
    """Left-hand normal of a direction (x right, y down)."""
    return (a[1], -a[0])


class Pt(tuple):
    """A key point; Corner points break the smoothing (fingertips, armpits...)."""

    def __new__(cls, x, y, corner=False):
        p = super().__new__(cls, (float(x), float(y)))
        p.corner = corner
        return p


def corner(x, y):
    return Pt(x, y, True)


def _point(p):
    return p if isinstance(p, Pt) else Pt(p[0], p[1])


def bezier_segments(points, closed, tension=1.0):
    """Catmull-Rom through the points as cubic Bezier segments (p0, c1, c2, p1)."""
    pts = [_point(p) for p in points]
    n = len(pts)
    segs = []
    count = n if closed else n - 1
    for i in range(count):
        p0 = pts[i]
        p1 = pts[(i + 1) % n]
        if closed:
            pm = pts[(i - 1) % n]
            p2 = pts[(i + 2) % n]
        else:
            pm = pts[i - 1] if i > 0 else p0
            p2 = pts[i + 2] if i + 2 < n else p1
        k = tension / 6.0
        c1 = p0 if p0.corner else add(p0, mul(sub(p1, pm), k))
        c2 = p1 if p1.corner else sub(p1, mul(sub(p2, p0), k))
        segs.append((tuple(p0), c1, c2, tuple(p1)))
    return segs


def bezier_point(seg, t):
    p0, c1, c2, p1 = seg
    u = 1 - t
    return (
        u * u * u * p0[0] + 3 * u * u * t * c1[0] + 3 * u * t * t * c2[0] + t * t * t * p1[0],
        u * u * u * p0[1] + 3 * u * u * t * c1[1] + 3 * u * t * t * c2[1] + t * t * t * p1[1],
    )


def sample(points, closed=False, step=2.0, tension=1.0):
    """Dense polyline along the smooth curve, about `step` apart."""
    out = []
    for seg in bezier_segments(points, closed, tension):
        approx = sum(length(sub(seg[i + 1], seg[i])) for i in range(3))
        n = max(2, int(approx / step) + 1)
        for j in range(n):
            out.append(bezier_point(seg, j / n))
    if not closed:
        out.append(tuple(_point(points[-1])))
    return out


def fmt(v):
    s = "%.1f" % v
    if s.endswith(".0"):
        s = s[:-2]
    return "0" if s == "-0" else s


def smooth_path(points, closed=True, tension=1.0):
    segs = bezier_segments(points, closed, tension)
    d = ["M%s,%s" % (fmt(segs[0][0][0]), fmt(segs[0][0][1]))]
    for _, c1, c2, p1 in segs:
        d.append(
            "C%s,%s %s,%s %s,%s" % (fmt(c1[0]), fmt(c1[1]), fmt(c2[0]), fmt(c2[1]), fmt(p1[0]), fmt(p1[1]))
        )
    if closed:
        d.append("Z")
    return " ".join(d), control_box(segs)


def poly_path(points, closed=True):
    d = "M" + " L".join("%s,%s" % (fmt(p[0]), fmt(p[1])) for p in points)
    if closed:
        d += " Z"
    return d, points_box(points)


def points_box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def control_box(segs):
    pts = []
    for s in segs:
        pts.extend(s)
    return points_box(pts)


def union_box(a, b):
    if a is None:
        return b
    if b is None:
        return a
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def polyline_lengths(line):
    acc = [0.0]
    for i in range(1, len(line)):
        acc.append(acc[-1] + length(sub(line[i], line[i - 1])))
    return acc


def tube_sides(line, width_at):
    """Left and right edges of a tube along a polyline, and the round caps of its two
    ends; width_at(s, total) gives the width at arc length s."""
    acc = polyline_lengths(line)
    total = acc[-1]
    left, right = [], []
    n = len(line)
    for i in range(n):
        a = line[max(0, i - 1)]
        b = line[min(n - 1, i + 1)]
        nrm = normal(unit(sub(b, a)))
        w = width_at(acc[i], total) / 2.0
        left.append(add(line[i], mul(nrm, w)))
        right.append(sub(line[i], mul(nrm, w)))

    def cap(centre, direction, w):
        # from the left-hand side of direction round its tip to the right-hand side
        d = unit(direction)
        nrm = normal(d)
        pts = []
        for k in range(1, 8):
            ang = math.pi * k / 8
            pts.append(add(centre, add(mul(nrm, math.cos(ang) * w), mul(d, math.sin(ang) * w))))
        return pts

    end_cap = cap(line[-1], sub(line[-1], line[-2]), width_at(total, total) / 2.0)
    start_cap = cap(line[0], sub(line[0], line[1]), width_at(0.0, total) / 2.0)
    return left, right, end_cap, start_cap, acc


def offset_line(line, dist):
    """A polyline moved sideways (left-hand side positive) by dist, a number or a list
    with one distance per point."""
    out = []
    n = len(line)
    for i in range(n):
        a = line[max(0, i - 1)]
        b = line[min(n - 1, i + 1)]
        di = dist[i] if isinstance(dist, list) else dist
        out.append(add(line[i], mul(normal(unit(sub(b, a))), di)))
    return out


def point_at(line, acc, s):
    """Point and direction at arc length s along a polyline."""
    if s <= 0:
        return line[0], unit(sub(line[1], line[0]))
    for i in range(1, len(line)):
        if acc[i] >= s:
            seg = acc[i] - acc[i - 1]
            t = (s - acc[i - 1]) / seg if seg > 0 else 0
            return lerp(line[i - 1], line[i], t), unit(sub(line[i], line[i - 1]))
    return line[-1], unit(sub(line[-1], line[-2]))


def ellipse_points(cx, cy, rx, ry, n=16, rot=0.0):
    out = []
    cr, sr = math.cos(rot), math.sin(rot)
    for k in range(n):
        a = 2 * math.pi * k / n
        x, y = rx * math.cos(a), ry * math.sin(a)
        out.append((cx + x * cr - y * sr, cy + x * sr + y * cr))
    return out
