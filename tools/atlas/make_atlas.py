#!/usr/bin/python3
"""Writes the organ atlas that ships beside the program: for each picture set ("Child",
"Woman", "Man") a body picture and the twelve organ systems in three looks (N normal,
R risk, Y tension), as SVG with transparent background, and Atlas.cfg that names the files
and places every organ picture on its body picture.

Usage: make_atlas.py OUT_DIR

The output is deterministic: running it twice gives the same bytes.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bodies import BODIES, CANVAS_H, CANVAS_W, Frame  # noqa: E402
from geometry import Pt, ellipse_points, poly_path, smooth_path  # noqa: E402
from organs import ORGANS, organ_picture  # noqa: E402
from svg import Svg  # noqa: E402


def mirror_outline(half):
    """Closed outline from the figure's right half (top point first, bottom point last,
    both on the midline)."""
    rest = [Pt(-p[0], p[1], p.corner) for p in reversed(half[1:-1])]
    return list(half) + rest


def mirrored(points):
    return [Pt(-p[0], p[1], getattr(p, "corner", False)) for p in points]


def body_picture(body):
    f = Frame(body)
    s = Svg()
    hair_light, hair_dark = body["hair_colour"]
    hair_fill = s.linear([(0, hair_light), (1, hair_dark)], 0, 0, 0, 1)

    def px_all(points):
        return [Pt(*f.px(p[0], p[1]), corner=getattr(p, "corner", False)) for p in points]

    if body["hair_back"]:
        d, box = smooth_path(px_all(mirror_outline(body["hair_back"])))
        s.path(d, box, fill=hair_fill, stroke="#4a382c", width=1.2)

    outline = px_all(mirror_outline(body["outline"]))
    d, box = smooth_path(outline)
    # A soft rim outside the figure, then the figure lit from the front.
    s.path(d, box, fill="none", stroke="#9fb3c7", width=5, opacity=0.35)
    skin = s.linear(
        [(0, "#aebfd1"), (0.22, "#d3deea"), (0.5, "#e8eff6"), (0.78, "#d3deea"), (1, "#aebfd1")]
    )
    s.path(d, box, fill=skin)
    shade = s.linear(
        [(0, "#ffffff", 0.35), (0.35, "#ffffff", 0.0), (0.8, "#6d849c", 0.0), (1, "#6d849c", 0.18)],
        0,
        0,
        0,
        1,
    )
    s.path(d, box, fill=shade)

    line = "#7f97ae"

    def detail(points, width=1.2, opacity=0.55, both=True, closed=False):
        for pts in ([points, mirrored(points)] if both else [points]):
            dd, bb = smooth_path(px_all(pts), closed=closed)
            s.path(dd, bb, stroke=line, width=width, opacity=opacity)

    yS, yP = body["yS"], body["yP"]
    L = yP - yS
    wC = body["wC"]

    def tr(u, v):
        return Pt(u * wC, yS + v * L)

    # neck muscles and clavicles
    hx, hw = body["head"][0], body["head"][1]
    detail([Pt(-hw * 0.72, hx + 0.42), Pt(-hw * 0.45, yS - 0.2), Pt(-0.05, yS - 0.02)], opacity=0.35)
    detail([tr(-0.08, 0.01), tr(-0.35, -0.02), tr(-0.7, 0.03), tr(-0.95, -0.01)], width=1.6, opacity=0.5)
    # sternum and the lower edge of the rib cage
    detail([tr(0, 0.03), tr(0, 0.34)], opacity=0.3, both=False)
    detail([tr(0, 0.34), tr(-0.3, 0.44), tr(-0.62, 0.57), tr(-0.82, 0.62)], opacity=0.32)
    if body["pecs"]:
        detail([tr(-0.05, 0.28), tr(-0.4, 0.3), tr(-0.75, 0.2), tr(-0.9, 0.13)], opacity=0.4)
    if body["breasts"]:
        detail([tr(-0.18, 0.22), tr(-0.3, 0.33), tr(-0.55, 0.35), tr(-0.8, 0.27), tr(-0.92, 0.17)], opacity=0.45)
    # navel, groin, knees, elbows
    nx, ny = f.px(0, body["navel"])
    d2, b2 = poly_path(ellipse_points(nx, ny, 0.022 * f.hu, 0.035 * f.hu, 12))
    s.path(d2, b2, fill="#9fb3c7", opacity=0.6)
    detail([tr(-0.95, 0.74), tr(-0.6, 0.86), tr(-0.22, 0.99)], opacity=0.38)
    kx, ky = body["knee"]
    detail([Pt(kx - 0.09, ky - 0.02), Pt(kx, ky + 0.06), Pt(kx + 0.09, ky - 0.02)], opacity=0.4)
    detail([Pt(kx - 0.1, ky - 0.2), Pt(kx, ky - 0.26), Pt(kx + 0.1, ky - 0.2)], opacity=0.3)
    ex, ey = body["elbow"]
    detail([Pt(ex - 0.05, ey - 0.02), Pt(ex + 0.02, ey + 0.03), Pt(ex + 0.07, ey + 0.01)], opacity=0.35)

    s.path(d, box, fill="none", stroke="#627a93", width=1.6)
    d3, b3 = smooth_path(px_all(mirror_outline(body["hair_front"])))
    s.path(d3, b3, fill=hair_fill, stroke="#4a382c", width=1.0)
    return s


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_atlas.py OUT_DIR\n")
        return 2
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    cfg = [
        "; The organ atlas: base pictures by picture set and organ pictures by set, organ",
        "; number (1-12) and look (N normal, R risk, Y tension), with their positions on the",
        "; base picture. Written by tools/atlas/make_atlas.py.",
    ]
    for body in BODIES:
        name = body["name"]
        base = "%s.svg" % name
        write(os.path.join(out_dir, base), body_picture(body).text(0, 0, CANVAS_W, CANVAS_H))
        cfg.append("%s=%s" % (name, base))
        frame = Frame(body)
        for number in range(1, len(ORGANS) + 1):
            pictures = organ_picture(number, frame)
            for state in "NRY":
                key = "%s%d.%s" % (name, number, state)
                svg, (x0, y0, w, h) = pictures[state]
                file_name = "%s.svg" % key
                write(os.path.join(out_dir, file_name), svg.text(x0, y0, w, h))
                cfg.append("%s=%s" % (key, file_name))
                cfg.append("%s.X=%d" % (key, x0))
                cfg.append("%s.Y=%d" % (key, y0))
    write(os.path.join(out_dir, "Atlas.cfg"), "\r\n".join(cfg) + "\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
