"""A small writer of compiled drawings, and the drawings the drawingrender tests play.

    drawing_format.py --write FOLDER
        writes the golden cases' drawings (NAME.xjd) into FOLDER.

The form: "XJD", a version byte, the width and height as 32-bit floats, a counted array of
floats and a counted array of opcode bytes, all little-endian. Each drawing comes with the status
drawingrender must print and a function that draws the same scene with python3-cairo (None for a
drawing that must leave the picture white).
"""

import math
import os
import struct
import sys

# Drawing opcodes, paint kinds and path opcodes.
END, TRANSFORM, FILL, FILL_OPACITY, FILL_RULE, STROKE, STROKE_OPACITY, WIDTH = range(8)
JOIN, CAP, DASHES, DASH_PHASE, MITER = range(8, 13)
RECTANGLE, ROUNDED, CIRCLE, ELLIPSE, LINE, POLYLINE, POLYGON, PATH = range(13, 21)
NO_PAINT, SOLID, LINEAR, RADIAL, CONICAL, DEFAULT = range(6)
MOVE, LINE_TO, H_LINE, V_LINE, CUBIC, SMOOTH_CUBIC, QUADRATIC, SMOOTH_QUADRATIC = range(1, 9)
CLOSE = 13


class Drawing:
    def __init__(self, width=64, height=64):
        self.magic = b"XJD"
        self.version = 0
        self.width = width
        self.height = height
        self.scalars = []
        self.opcodes = bytearray()

    def op(self, *codes):
        self.opcodes.extend(codes)
        return self

    def num(self, *values):
        self.scalars.extend(values)
        return self

    def count(self, n):
        """A variable count: eight bits a byte, the last without bit 6."""
        if n < 64:
            return self.op(n)
        raise ValueError("only counts below 64 are written plainly")

    def solid(self, opcode, r, g, b, a=1.0):
        return self.op(opcode, SOLID).num(r, g, b, a)

    def bytes(self):
        header = self.magic + bytes([self.version]) + struct.pack("<ff", self.width, self.height)
        scalars = struct.pack("<I%df" % len(self.scalars), len(self.scalars), *self.scalars)
        return header + scalars + struct.pack("<I", len(self.opcodes)) + bytes(self.opcodes)


# The scenes: each a drawing and the same drawn by cairo on a context scaled to the picture.

def two_squares():
    d = Drawing(32, 32)
    d.solid(FILL, 1, 0, 0).op(STROKE, NO_PAINT, RECTANGLE).num(2, 2, 8, 8)
    d.solid(FILL, 0, 0, 1).op(RECTANGLE).num(12, 2, 8, 8)
    return d


def cairo_two_squares(cr):
    for colour, x in (((1, 0, 0), 2), ((0, 0, 1), 12)):
        cr.set_source_rgb(*colour)
        cr.rectangle(x, 2, 8, 8)
        cr.fill()


def fill_and_stroke(cr, fill, stroke, width):
    if fill is not None:
        cr.set_source_rgba(*fill)
        cr.fill_preserve()
    if stroke is not None:
        cr.set_source_rgba(*stroke)
        cr.set_line_width(width)
        cr.stroke_preserve()
    cr.new_path()


def shapes():
    d = Drawing(64, 64)
    d.solid(FILL, 1, 0.5, 0).solid(STROKE, 0, 0, 0.5).op(WIDTH).num(3)
    d.op(JOIN, 2, MITER).num(10)
    d.op(RECTANGLE).num(4, 4, 24, 16)
    d.op(ROUNDED).num(34, 4, 26, 20, 6, 4)
    d.op(CIRCLE).num(16, 40, 10)
    d.solid(FILL, 0, 0.6, 0.2, 0.75).op(ELLIPSE).num(46, 42, 14, 8)
    d.op(FILL, NO_PAINT, CAP, 1, POLYLINE, 8).num(4, 60, 20, 52, 36, 62, 60, 54)
    return d


def cairo_shapes(cr):
    cr.set_line_join(0)  # miter
    cr.set_miter_limit(10)
    orange, navy = (1, 0.5, 0, 1), (0, 0, 0.5, 1)
    cr.rectangle(4, 4, 24, 16)
    fill_and_stroke(cr, orange, navy, 3)
    rounded(cr, 34, 4, 26, 20, 6, 4)
    fill_and_stroke(cr, orange, navy, 3)
    cr.arc(16, 40, 10, 0, 2 * math.pi)
    fill_and_stroke(cr, orange, navy, 3)
    ellipse(cr, 46, 42, 14, 8)
    fill_and_stroke(cr, (0, 0.6, 0.2, 0.75), navy, 3)
    cr.set_line_cap(1)  # round
    cr.move_to(4, 60)
    for x, y in ((20, 52), (36, 62), (60, 54)):
        cr.line_to(x, y)
    fill_and_stroke(cr, None, navy, 3)


def rounded(cr, x, y, w, h, rx, ry):
    cr.save()
    cr.translate(x, y)
    cr.scale(rx, ry)
    w, h = w / rx, h / ry
    cr.new_sub_path()
    cr.arc(w - 1, 1, 1, -math.pi / 2, 0)
    cr.arc(w - 1, h - 1, 1, 0, math.pi / 2)
    cr.arc(1, h - 1, 1, math.pi / 2, math.pi)
    cr.arc(1, 1, 1, math.pi, 3 * math.pi / 2)
    cr.close_path()
    cr.restore()


def ellipse(cr, cx, cy, rx, ry):
    cr.save()
    cr.translate(cx, cy)
    cr.scale(rx, ry)
    cr.new_sub_path()
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.close_path()
    cr.restore()


def star():
    """An even-odd five-pointed star as a polygon."""
    d = Drawing(64, 64)
    points = [(32 + 28 * math.sin(i * 4 * math.pi / 5), 34 - 28 * math.cos(i * 4 * math.pi / 5))
              for i in range(5)]
    d.op(FILL_RULE, 1).solid(FILL, 0.2, 0.2, 0.8).op(STROKE, NO_PAINT, POLYGON, 10)
    for x, y in points:
        d.num(x, y)
    return d, points


def cairo_star(cr):
    _, points = star()
    cr.set_fill_rule(1)  # even-odd
    cr.move_to(*points[0])
    for p in points[1:]:
        cr.line_to(*p)
    cr.close_path()
    fill_and_stroke(cr, (0.2, 0.2, 0.8, 1), None, 0)


# Gradients: a ramp of red, then green at 0.4, then blue, across a transform of gradient space.
RAMP = [((1, 0, 0, 1), 0), ((0, 1, 0, 1), 0.4), ((0, 0, 1, 1), 1)]


def gradient(kind, spread, transform, focal=None):
    d = Drawing(64, 64)
    d.op(FILL, kind, spread, 1).num(*transform).op(len(RAMP))
    for colour, _ in RAMP:
        d.num(*colour)
    d.num(*(offset for _, offset in RAMP))
    if focal is not None:
        d.num(*focal)
    d.op(STROKE, NO_PAINT, RECTANGLE).num(0, 0, 64, 64)
    return d


def cairo_gradient(kind, spread, transform, focal=None):
    def draw(cr):
        import cairo
        if kind == LINEAR:
            pattern = cairo.LinearGradient(0, 0, 1, 0)
        elif kind == RADIAL:
            pattern = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
        else:
            pattern = cairo.RadialGradient(focal[0], focal[1], focal[2], 0, 0, 1)
        for colour, offset in RAMP:
            pattern.add_color_stop_rgba(offset, *colour)
        pattern.set_extend({0: cairo.EXTEND_PAD, 1: cairo.EXTEND_REFLECT,
                            2: cairo.EXTEND_REPEAT}[spread])
        matrix = cairo.Matrix(*transform)
        matrix.invert()
        pattern.set_matrix(matrix)
        cr.set_source(pattern)
        cr.rectangle(0, 0, 64, 64)
        cr.fill()
    return draw


def curves():
    """The reflections: smooth quadratics after a quadratic, a smooth cubic after a quadratic
    (the current point as its control), a smooth cubic after a close."""
    d = Drawing(64, 64)
    d.op(FILL, NO_PAINT).solid(STROKE, 0, 0, 0).op(WIDTH).num(1.5).op(JOIN, 1)
    d.op(PATH, MOVE, QUADRATIC, SMOOTH_QUADRATIC, SMOOTH_QUADRATIC, 0)
    d.num(2, 12, 12, 22, 22, 12, 42, 12, 62, 12)
    d.op(PATH, MOVE, QUADRATIC, SMOOTH_CUBIC, 0).num(2, 36, 12, 48, 22, 36, 40, 24, 60, 36)
    d.op(PATH, MOVE, CUBIC, CLOSE, SMOOTH_CUBIC, 0)
    d.num(20, 50, 26, 42, 34, 42, 40, 50, 50, 62, 60, 56)
    return d


def cairo_curves(cr):
    def quadratic(c, e):
        x0, y0 = cr.get_current_point()
        cr.curve_to(x0 + 2 / 3 * (c[0] - x0), y0 + 2 / 3 * (c[1] - y0),
                    e[0] + 2 / 3 * (c[0] - e[0]), e[1] + 2 / 3 * (c[1] - e[1]), *e)
    black = (0, 0, 0, 1)
    cr.set_line_join(1)  # round
    cr.move_to(2, 12)
    quadratic((12, 22), (22, 12))
    quadratic((32, 2), (42, 12))
    quadratic((52, 22), (62, 12))
    fill_and_stroke(cr, None, black, 1.5)
    cr.move_to(2, 36)
    quadratic((12, 48), (22, 36))
    cr.curve_to(22, 36, 40, 24, 60, 36)
    fill_and_stroke(cr, None, black, 1.5)
    cr.move_to(20, 50)
    cr.curve_to(26, 42, 34, 42, 40, 50)
    cr.close_path()
    # (20, 50) mirrored about the start of (34, 42).
    cr.curve_to(6, 58, 50, 62, 60, 56)
    fill_and_stroke(cr, None, black, 1.5)


def long_dashes():
    """A dash count of 0x45 0x02 (17666 lengths): bit 6 stays in the value."""
    d = Drawing(64, 64)
    d.op(DASHES, 0x45, 0x02).num(*([4.0] * 0x4502))
    d.op(FILL, NO_PAINT).solid(STROKE, 0, 0, 0).op(WIDTH).num(2).op(LINE).num(0, 32, 64, 32)
    return d


def cairo_long_dashes(cr):
    cr.set_dash([4.0] * 0x4502)
    cr.move_to(0, 32)
    cr.line_to(64, 32)
    fill_and_stroke(cr, None, (0, 0, 0, 1), 2)


def default_paint():
    """Paint kind 5: the program's default paint, opaque black."""
    d = Drawing(32, 32)
    d.op(FILL, DEFAULT, STROKE, NO_PAINT, CIRCLE).num(16, 16, 10)
    return d


def cairo_default_paint(cr):
    cr.arc(16, 16, 10, 0, 2 * math.pi)
    fill_and_stroke(cr, (0, 0, 0, 1), None, 0)


def after_squares(*codes, scalars=()):
    d = two_squares()
    d.op(*codes).num(*scalars)
    return d


def header(change):
    d = two_squares()
    d.op(END)
    change(d)
    return d.bytes()


def nineteen_bytes():
    return Drawing(32, 32).op(END).bytes()[:19]


# name: (bytes, status, picture width, height, cairo scene or None for white)
CASES = {
    "shapes": (lambda: shapes().op(END).bytes(), 0, 64, 64, cairo_shapes),
    "shapes_doubled": (lambda: shapes().op(END).bytes(), 0, 128, 128, cairo_shapes),
    "star": (lambda: star()[0].op(END).bytes(), 0, 64, 64, cairo_star),
    "linear": (lambda: gradient(LINEAR, 0, (40, 0, 0, 40, 12, 0)).op(END).bytes(), 0, 64, 64,
               cairo_gradient(LINEAR, 0, (40, 0, 0, 40, 12, 0))),
    "linear_reflect": (lambda: gradient(LINEAR, 1, (0, 20, -20, 0, 0, 10)).op(END).bytes(), 0,
                       64, 64, cairo_gradient(LINEAR, 1, (0, 20, -20, 0, 0, 10))),
    "radial_repeat": (lambda: gradient(RADIAL, 2, (20, 0, 0, 12, 32, 32)).op(END).bytes(), 0,
                      64, 64, cairo_gradient(RADIAL, 2, (20, 0, 0, 12, 32, 32))),
    "conical": (lambda: gradient(CONICAL, 0, (30, 0, 0, 30, 32, 32),
                                 (0.3, -0.2, 0.1)).op(END).bytes(), 0, 64, 64,
                cairo_gradient(CONICAL, 0, (30, 0, 0, 30, 32, 32), (0.3, -0.2, 0.1))),
    "curves": (lambda: curves().op(END).bytes(), 0, 64, 64, cairo_curves),
    "long_dashes": (lambda: long_dashes().op(END).bytes(), 0, 64, 64, cairo_long_dashes),
    "default_paint": (lambda: default_paint().op(END).bytes(), 0, 32, 32, cairo_default_paint),
    # One per status: a header in error draws nothing; a program fault keeps the squares.
    "nineteen_bytes": (nineteen_bytes, 1, 32, 32, None),
    "byte_after_opcodes": (lambda: two_squares().op(END).bytes() + b"\0", 1, 32, 32, None),
    "bad_magic": (lambda: header(lambda d: setattr(d, "magic", b"XJE")), 2, 32, 32, None),
    "version_1": (lambda: header(lambda d: setattr(d, "version", 1)), 3, 32, 32, None),
    "negative_width": (lambda: header(lambda d: setattr(d, "width", -32)), 4, 32, 32, None),
    "negative_height": (lambda: header(lambda d: setattr(d, "height", -1)), 5, 32, 32, None),
    "three_scalars_left": (lambda: after_squares(RECTANGLE, scalars=(0, 0, 30)).bytes(), 6, 32,
                           32, cairo_two_squares),
    "no_end": (lambda: two_squares().bytes(), 7, 32, 32, cairo_two_squares),
    "unknown_opcode": (lambda: after_squares(21, END).bytes(), 8, 32, 32, cairo_two_squares),
    "unknown_path_opcode": (lambda: after_squares(PATH, MOVE, LINE_TO, 14, 0,
                                                  scalars=(0, 20, 30, 20)).bytes(), 9, 32, 32,
                            cairo_two_squares),
    "unknown_paint": (lambda: after_squares(FILL, 6, END).bytes(), 10, 32, 32,
                      cairo_two_squares),
    "unknown_transform": (lambda: after_squares(TRANSFORM, 2, END).bytes(), 11, 32, 32,
                          cairo_two_squares),
    "fill_rule_2": (lambda: after_squares(FILL_RULE, 2, END).bytes(), 12, 32, 32,
                    cairo_two_squares),
    "join_3": (lambda: after_squares(JOIN, 3, END).bytes(), 13, 32, 32, cairo_two_squares),
    "cap_3": (lambda: after_squares(CAP, 3, END).bytes(), 14, 32, 32, cairo_two_squares),
    "spread_3": (lambda: after_squares(FILL, LINEAR, 3, END).bytes(), 15, 32, 32,
                 cairo_two_squares),
    "odd_point_count": (lambda: after_squares(POLYGON, 3, END, scalars=(0, 20, 30, 20, 30)).bytes(),
                        16, 32, 32, cairo_two_squares),
    "count_too_long": (lambda: after_squares(POLYGON, 0x45, 0x02, END,
                                             scalars=(0, 20, 30, 20)).bytes(), 6, 32, 32,
                       cairo_two_squares),
    "ramp_count_wraps": (lambda: after_squares(FILL, LINEAR, 0, 0, 0x40, 0x40, 0x40, 0x40, 0,
                                               RECTANGLE, END, scalars=(0,) * 9).bytes(), 6, 32,
                         32, cairo_two_squares),
}

# The cases kept as golden files under tests/data/drawingrender/ (the others are written afresh
# by the test).
GOLDEN = ("shapes", "curves", "conical", "nineteen_bytes", "version_1", "negative_width",
          "unknown_opcode", "three_scalars_left", "odd_point_count", "count_too_long")


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "--write":
        print(__doc__.strip())
        return 2
    folder = sys.argv[2]
    for name in GOLDEN:
        make, status, width, height, _ = CASES[name]
        with open(os.path.join(folder, name + ".xjd"), "wb") as f:
            f.write(make())
        # The size is read only past the length, magic and version tests.
        size = struct.unpack("<ff", make()[4:12]) if status not in (1, 2, 3) else None
        with open(os.path.join(folder, name + ".expected"), "w") as f:
            if size is None:
                f.write("size 0 0\n")
            else:
                f.write("size %g %g\n" % size)
            f.write("status %d\n" % status)
    return 0


if __name__ == "__main__":
    sys.exit(main())
