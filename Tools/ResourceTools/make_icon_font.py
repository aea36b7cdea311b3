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


def play():
    # A triangle pointing right, clockwise.
    return [[(230, 60), (230, 740), (800, 400)]]


def stop():
    return [rect(200, 90, 800, 690)]


# --- the browser's glyphs: the kinds of places and files the lists show.


def folder():
    return [rect(80, 60, 920, 600), rect(80, 600, 420, 700)]


def folder_with(mark):
    """A folder with a cut-out mark, for the kinds that live in folders."""
    return lambda: folder() + mark()


def page(corner_cut=True):
    """A sheet of paper with its top right corner folded off."""
    outline = [(200, 0), (200, 780), (620, 780), (800, 600), (800, 0)] if corner_cut else rect(200, 0, 800, 780)
    return [outline]


def page_with(mark):
    return lambda: page() + mark()


def drive(slot_y=150):
    return lambda: [rect(60, 100, 940, 500), hole(640, slot_y, 860, slot_y + 80)]


def star():
    import math
    points = []
    for i in range(10):
        radius = 420 if i % 2 == 0 else 170
        angle = math.pi / 2 - i * math.pi / 5
        points.append((round(500 + radius * math.cos(angle)), round(380 + radius * math.sin(angle))))
    return [list(reversed(points))]


def wave_mark():
    return [hole(280, 200, 340, 500), hole(400, 120, 460, 580), hole(520, 240, 580, 460), hole(640, 160, 700, 540)]


def grid_mark():
    return [hole(x, y, x + 110, y + 110) for x in (270, 445, 620) for y in (150, 325, 500) if x < 700]


def steps_mark():
    return [hole(270, 150, 370, 250), hole(450, 300, 550, 400), hole(630, 450, 730, 550)]


def bank_mark():
    return [hole(270, 150, 730, 210), hole(270, 300, 730, 360), hole(270, 450, 730, 510)]


def dot_mark():
    return [hole(440, 300, 560, 420)]


def ring_mark():
    return [hole(300, 150, 700, 550)]


def bar_mark():
    return [hole(300, 330, 700, 390)]


def letter_v_mark():
    return [hole(300, 450, 360, 560), hole(640, 450, 700, 560), hole(440, 150, 560, 300)]


def link_mark():
    return [hole(450, 150, 550, 450), hole(350, 350, 650, 430)]


def desktop():
    return [rect(60, 220, 940, 780), hole(120, 280, 880, 720), rect(420, 60, 580, 220), rect(260, 0, 740, 60)]


def disc():
    return [rect(120, 40, 880, 800), hole(440, 360, 560, 480)]


def network():
    return [rect(380, 500, 620, 780), rect(470, 250, 530, 500), rect(100, 190, 900, 250),
            rect(100, 0, 340, 190), rect(660, 0, 900, 190)]


def shortlist():
    return [rect(120, 620, 200, 700), rect(280, 620, 880, 700), rect(120, 380, 200, 460), rect(280, 380, 880, 460),
            rect(120, 140, 200, 220), rect(280, 140, 880, 220)]


def search():
    return [rect(120, 300, 560, 740), hole(200, 380, 480, 660), bar(520, 340, 860, 0, 60)]


def pack():
    return [rect(100, 0, 900, 560), hole(180, 80, 820, 480), rect(100, 600, 900, 760), rect(450, 80, 550, 760)]


def keys():
    return [rect(80, 80, 920, 620)] + [hole(x, 300, x + 60, 560) for x in (250, 420, 590, 760) if x < 860]


def song():
    return [rect(120, 100, 400, 300), rect(340, 300, 400, 760), rect(400, 660, 780, 760), rect(720, 240, 780, 660),
            rect(500, 100, 780, 240)]


# The glyphs of each family: code point -> (glyph name, contours).
FAMILIES = {
    "Vendrasil-Torva2-Icons": {
        # The browser pane's preview button: start and stop.
        0xE903: ("play", play),
        0xE904: ("stop", stop),
        0xE915: ("lock", lock),
        0xE922: ("removeMark", remove_mark),
    },
    # Places first (the source list), then the file kinds the lists show.
    "Vendrasil-Torva2-Browser": {
        0xE900: ("localDocuments", page_with(bar_mark)),
        0xE901: ("removableDrive", drive(300)),
        0xE902: ("localDrive", drive()),
        0xE903: ("folder", folder),
        0xE904: ("desktop", desktop),
        0xE905: ("opticalDrive", disc),
        0xE906: ("shortlist", shortlist),
        0xE907: ("networkDrive", network),
        0xE908: ("patternBank", page_with(bank_mark)),
        0xE909: ("engine", page_with(ring_mark)),
        0xE90A: ("olderPattern", folder_with(steps_mark)),
        0xE90B: ("olderKit", folder_with(grid_mark)),
        0xE90C: ("kit", page_with(grid_mark)),
        0xE90D: ("midi", keys),
        0xE90E: ("pad", page_with(dot_mark)),
        0xE90F: ("pattern", page_with(steps_mark)),
        0xE912: ("olderPatternBank", folder_with(bank_mark)),
        0xE913: ("olderSong", song),
        0xE914: ("preset", page_with(letter_v_mark)),
        0xE915: ("savedSearch", search),
        0xE917: ("audio", page_with(wave_mark)),
        0xE918: ("folderLink", folder_with(link_mark)),
        0xE919: ("loop", star),
        0xE91A: ("contentPack", pack),
    },
}


# Where a family's outlines sit in the em, as (scale, centre y drawn from,
# centre y drawn to). The browser's glyphs are drawn at 32 points into rows
# 25 points high, beside names that start 29 points to the right: shrunk to
# a 20-point icon around the middle of the line box, they fit the row and
# leave the name clear.
PLACEMENT = {
    "Vendrasil-Torva2-Browser": (0.625, 400, 300),
}


def place(contours, placement):
    if not placement:
        return contours
    scale, source_y, target_y = placement
    return [[(round(500 + (x - 500) * scale), round(target_y + (y - source_y) * scale)) for x, y in contour]
            for contour in contours]


def draw(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build(family, table, output):
    placement = PLACEMENT.get(family)
    order = [".notdef"] + [table[c][0] for c in sorted(table)]
    glyphs = {".notdef": draw(place([rect(100, 0, 900, 700), hole(170, 70, 830, 630)], placement))}
    for code in sorted(table):
        name, make = table[code]
        glyphs[name] = draw(place(make(), placement))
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
