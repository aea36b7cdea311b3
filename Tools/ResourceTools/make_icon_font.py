#!/usr/bin/env python3
"""Builds one of our icon fonts as a TrueType file from the outline table below.

    make_icon_font.py <family> <output.ttf>

Every glyph is drawn here from straight-edged polygons on a 1000-unit em, so
the font is ours alone and comes out the same on every build. Later panels
add their glyphs to a family's table; another family gets a table of its own.
"""
import sys

try:
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen
except ImportError:
    sys.exit("make_icon_font.py: fontTools is missing; install python3-fonttools (see scripts/packages.txt)")

EM = 1000
ASCENT = 800
DESCENT = -200


def rect(x0, y0, x1, y1):
    """A rectangle, clockwise (TrueType fills clockwise outer contours)."""
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def hole(x0, y0, x1, y1):
    """A rectangular cut-out, counter-clockwise."""
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def bar(ax, ay, bx, by, half):
    """A straight bar of width 2 * half from (ax, ay) to (bx, by), clockwise."""
    dx, dy = bx - ax, by - ay
    length = (dx * dx + dy * dy) ** 0.5
    nx, ny = -dy / length * half, dx / length * half
    points = [(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)]
    return [(round(x), round(y)) for x, y in points]


def remove_mark():
    # Two crossed bars; both run clockwise, so the crossing fills once under
    # the non-zero rule.
    h = 70
    return [bar(180, 80, 820, 720, h), bar(180, 720, 820, 80, h)]


def lock():
    # A body with a keyhole, under a square shackle.
    return [
        rect(170, 0, 830, 420),
        hole(450, 120, 550, 300),
        rect(260, 420, 360, 700),
        rect(640, 420, 740, 700),
        rect(260, 700, 740, 790),
    ]


# The glyphs of each family: code point -> (glyph name, contours).
FAMILIES = {
    "Vendrasil-Torva2-Icons": {
        0xE915: ("lock", lock),
        0xE922: ("removeMark", remove_mark),
    },
}


def draw(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build(family, table, output):
    order = [".notdef"] + [table[c][0] for c in sorted(table)]
    glyphs = {".notdef": draw([rect(100, 0, 900, 700), hole(170, 70, 830, 630)])}
    for code in sorted(table):
        name, make = table[code]
        glyphs[name] = draw(make())
    builder = FontBuilder(EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({code: table[code][0] for code in table})
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (EM, glyphs[name].xMin if glyphs[name].numberOfContours else 0)
                                    for name in order})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    builder.setupNameTable({"familyName": family, "styleName": "Regular", "fullName": family,
                            "psName": family, "uniqueFontIdentifier": family + " 1.0",
                            "version": "Version 1.000"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    builder.setupPost()
    builder.setupHead(unitsPerEm=EM, fontRevision=1.0, created=0, modified=0)
    builder.save(output)


def main(argv):
    if len(argv) != 3 or argv[1] not in FAMILIES:
        sys.exit("usage: make_icon_font.py <%s> <output.ttf>" % "|".join(FAMILIES))
    build(argv[1], FAMILIES[argv[1]], argv[2])


if __name__ == "__main__":
    main(sys.argv)
