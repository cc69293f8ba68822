"""The outside reference of canvas images: a PNG made by python3-cairo, and cairo's own painting
of it at its size, for the canvas tests to draw through QVCanvasDrawImage and compare.

    image_reference.py FOLDER
        writes FOLDER/picture.png and FOLDER/picture.painted (cairo's premultiplied 32-bit
        pixels, native order, rows of width × 4 bytes). Exits 77 without python3-cairo.
"""

import os
import sys

try:
    import cairo
except ImportError:
    sys.exit(77)

WIDTH, HEIGHT = 7, 5


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    # Translucent and opaque pixels alike: a gradient under a half-transparent disc.
    source = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, HEIGHT)
    cr = cairo.Context(source)
    gradient = cairo.LinearGradient(0, 0, WIDTH, HEIGHT)
    gradient.add_color_stop_rgba(0, 1, 0, 0, 1)
    gradient.add_color_stop_rgba(1, 0, 0, 1, 0.25)
    cr.set_source(gradient)
    cr.paint()
    cr.set_source_rgba(0, 0.8, 0.2, 0.5)
    cr.arc(3.5, 2.5, 2, 0, 6.3)
    cr.fill()
    png = os.path.join(folder, "picture.png")
    source.write_to_png(png)
    painted = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, HEIGHT)
    cr = cairo.Context(painted)
    cr.set_source_surface(cairo.ImageSurface.create_from_png(png), 0, 0)
    cr.paint()
    painted.flush()
    data, stride = bytes(painted.get_data()), painted.get_stride()
    with open(os.path.join(folder, "picture.painted"), "wb") as f:
        for y in range(HEIGHT):
            f.write(data[y * stride:y * stride + WIDTH * 4])
    return 0


if __name__ == "__main__":
    sys.exit(main())
