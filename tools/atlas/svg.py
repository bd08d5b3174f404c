"""A small SVG writer that keeps only what Qt's SVG renderer draws (SVG Tiny 1.2: paths,
linear and radial gradients, opacity; no filters, masks or clip paths)."""
from geometry import fmt, union_box


class Svg:
    def __init__(self):
        self.defs = []
        self.items = []
        self.box = None
        self._ids = 0

    def _id(self, prefix):
        self._ids += 1
        return "%s%d" % (prefix, self._ids)

    def linear(self, stops, x1=0, y1=0, x2=1, y2=0):
        gid = self._id("g")
        body = "".join(_stop(*s) for s in stops)
        self.defs.append(
            '<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>'
            % (gid, fmt(x1), fmt(y1), fmt(x2), fmt(y2), body)
        )
        return "url(#%s)" % gid

    def radial(self, stops, cx=0.4, cy=0.35, r=0.75):
        gid = self._id("g")
        body = "".join(_stop(*s) for s in stops)
        self.defs.append(
            '<radialGradient id="%s" cx="%s" cy="%s" r="%s" fx="%s" fy="%s">%s</radialGradient>'
            % (gid, _f2(cx), _f2(cy), _f2(r), _f2(cx), _f2(cy), body)
        )
        return "url(#%s)" % gid

    def path(self, d, box, fill="none", stroke=None, width=1.0, opacity=None, join="round", extra=""):
        attrs = ['d="%s"' % d, 'fill="%s"' % fill]
        if stroke:
            attrs.append('stroke="%s"' % stroke)
            attrs.append('stroke-width="%s"' % _f2(width))
            attrs.append('stroke-linejoin="%s"' % join)
            attrs.append('stroke-linecap="round"')
        if opacity is not None and opacity < 1:
            attrs.append('opacity="%s"' % _f2(opacity))
        if extra:
            attrs.append(extra)
        self.items.append("<path %s/>" % " ".join(attrs))
        if box is not None:
            m = width / 2.0 if stroke else 0.0
            self.box = union_box(self.box, (box[0] - m, box[1] - m, box[2] + m, box[3] + m))

    def grow(self, box, margin):
        """Takes a box into the picture's extent without drawing anything."""
        self.box = union_box(self.box, (box[0] - margin, box[1] - margin, box[2] + margin, box[3] + margin))

    def text(self, x0, y0, width, height):
        """The document with its own coordinates moved so that (x0, y0) is its top left."""
        out = [
            '<?xml version="1.0" encoding="UTF-8"?>',
            '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            'width="%d" height="%d" viewBox="%d %d %d %d">' % (width, height, x0, y0, width, height),
        ]
        if self.defs:
            out.append("<defs>")
            out.extend(self.defs)
            out.append("</defs>")
        out.extend(self.items)
        out.append("</svg>")
        return "\n".join(out) + "\n"


def _f2(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return s if s not in ("", "-0") else "0"


def _stop(offset, colour, opacity=1.0):
    if opacity < 1:
        return '<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (_f2(offset), colour, _f2(opacity))
    return '<stop offset="%s" stop-color="%s"/>' % (_f2(offset), colour)
