#!/usr/bin/env python3
"""Turns a screenshot into a PNG, with nothing but Python's own library.

    topng.py [--width W] [--crop X,Y,W,H] [--colours N] IN OUT.png

IN is a .bmp as the game writes its screenshots (uncompressed: 16 bits as
its bit fields say, 5-5-5 without them; 8 bits with a colour table; 24
or 32 bits) or an .xwd window dump of the
X server (ZPixmap, 24 or 32 bits a pixel). --crop cuts a rectangle out
first; --width scales the picture down to that width, each pixel the mean of
the pixels it covers; --colours keeps at most N colours (2 to 256) and
writes a paletted PNG, which is much smaller for the README.
"""

import argparse
import struct
import sys
import zlib


class PictureError(Exception):
    pass


def read_bmp(data):
    if len(data) < 54 or data[:2] != b"BM":
        raise PictureError("not a .bmp file")
    offset = struct.unpack_from("<I", data, 10)[0]
    header = struct.unpack_from("<I", data, 14)[0]
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if header < 40 or width <= 0 or height == 0 or planes != 1:
        raise PictureError("a .bmp header this tool does not read")
    top_down = height < 0
    height = abs(height)
    if width > 16384 or height > 16384:
        raise PictureError("a picture larger than 16384 pixels")
    masks = None
    if bits == 16:
        if compression == 3:
            if len(data) < 14 + 52:
                raise PictureError("the .bmp ends inside its bit fields")
            masks = struct.unpack_from("<III", data, 14 + 40)
        elif compression == 0:
            # Without bit fields a 16-bit picture is 5-5-5, as every reader
            # takes it; the game says 5-6-5 in its bit fields.
            masks = (0x7C00, 0x03E0, 0x001F)
        else:
            raise PictureError("a compressed .bmp")
    elif bits in (24, 32):
        if compression not in (0, 3):
            raise PictureError("a compressed .bmp")
    elif bits == 8:
        if compression != 0:
            raise PictureError("a compressed .bmp")
        count = struct.unpack_from("<I", data, 46)[0] or 256
        if count > 256 or 14 + header + count * 4 > offset:
            raise PictureError("a .bmp colour table this tool does not read")
        table = [bytes((data[at + 2], data[at + 1], data[at]))
                 for at in range(14 + header, 14 + header + count * 4, 4)]
        table += [b"\0\0\0"] * (256 - count)
    else:
        raise PictureError("a .bmp of %d bits a pixel" % bits)
    stride = (width * bits // 8 + 3) & ~3
    if offset + stride * height > len(data):
        raise PictureError("the .bmp ends before its last row")
    rows = []
    for y in range(height):
        source = y if top_down else height - 1 - y
        start = offset + source * stride
        row = bytearray(width * 3)
        if bits == 8:
            row = bytearray(b"".join(table[i] for i in data[start:start + width]))
        elif bits == 16:
            words = struct.unpack_from("<%dH" % width, data, start)
            channels = [(m, (m & -m).bit_length() - 1, m.bit_length() - (m & -m).bit_length() + 1)
                        for m in masks]
            for x, w in enumerate(words):
                for c, (mask, shift, size) in enumerate(channels):
                    value = (w & mask) >> shift
                    row[x * 3 + c] = (value * 255 + ((1 << size) - 1) // 2) // ((1 << size) - 1) if size else 0
        else:
            step = bits // 8
            for x in range(width):
                b, g, r = data[start + x * step:start + x * step + 3]
                row[x * 3:x * 3 + 3] = bytes((r, g, b))
        rows.append(row)
    return width, height, rows


def read_xwd(data):
    if len(data) < 100:
        raise PictureError("neither a .bmp file nor an .xwd dump")
    fields = struct.unpack_from(">25I", data, 0)
    (header_size, version, pixmap_format, depth, width, height, _, byte_order, _, _, _, bits, bytes_per_line,
     _, red_mask, green_mask, blue_mask, _, _, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2 or bits not in (24, 32) or depth < 24:
        raise PictureError("an .xwd dump this tool does not read (it takes ZPixmap of 24 or 32 bits)")
    if width <= 0 or height <= 0 or width > 16384 or height > 16384:
        raise PictureError("an .xwd dump of a size this tool does not take")
    offset = header_size + ncolors * 12
    if offset + bytes_per_line * height > len(data) or bytes_per_line < width * bits // 8:
        raise PictureError("the .xwd dump ends before its last row")
    step = bits // 8
    order = "<" if byte_order == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in (red_mask, green_mask, blue_mask)]
    masks = (red_mask, green_mask, blue_mask)
    rows = []
    for y in range(height):
        start = offset + y * bytes_per_line
        row = bytearray(width * 3)
        for x in range(width):
            at = start + x * step
            if step == 4:
                pixel = struct.unpack_from(order + "I", data, at)[0]
            else:
                b0, b1, b2 = data[at:at + 3]
                pixel = b0 | b1 << 8 | b2 << 16 if order == "<" else b2 | b1 << 8 | b0 << 16
            for c in range(3):
                row[x * 3 + c] = ((pixel & masks[c]) >> shifts[c]) & 0xFF
        rows.append(row)
    return width, height, rows


def crop(width, height, rows, box):
    x, y, w, h = box
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height:
        raise PictureError("the crop %d,%d,%d,%d lies outside the %d x %d picture" % (x, y, w, h, width, height))
    return w, h, [bytearray(r[x * 3:(x + w) * 3]) for r in rows[y:y + h]]


def scale(width, height, rows, new_width):
    """Scales down by area: each new pixel is the mean of the source area it covers."""
    if new_width >= width:
        return width, height, rows
    new_height = max(1, height * new_width // width)
    # Source spans of each new column and row, in source pixels.
    xs = [(i * width // new_width, max(i * width // new_width + 1, (i + 1) * width // new_width))
          for i in range(new_width)]
    ys = [(j * height // new_height, max(j * height // new_height + 1, (j + 1) * height // new_height))
          for j in range(new_height)]
    out = []
    for y0, y1 in ys:
        sums = [0] * (width * 3)
        for source in rows[y0:y1]:
            for i in range(width * 3):
                sums[i] += source[i]
        row = bytearray(new_width * 3)
        for i, (x0, x1) in enumerate(xs):
            count = (x1 - x0) * (y1 - y0)
            for c in range(3):
                total = sum(sums[x * 3 + c] for x in range(x0, x1))
                row[i * 3 + c] = (total + count // 2) // count
        out.append(row)
    return new_width, new_height, out


def palette_of(rows, colours):
    """At most `colours` colours by median cut over the picture's distinct colours."""
    counts = {}
    for row in rows:
        for i in range(0, len(row), 3):
            key = bytes(row[i:i + 3])
            counts[key] = counts.get(key, 0) + 1
    boxes = [list(counts.items())]
    while len(boxes) < colours:
        # Split the box with the widest channel range, weighted by its pixels.
        best, best_score = None, 0
        for index, box in enumerate(boxes):
            if len(box) < 2:
                continue
            ranges = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
            score = max(ranges) * sum(n for _, n in box)
            if score > best_score:
                best, best_score = index, score
        if best is None:
            break
        box = boxes.pop(best)
        ranges = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
        channel = ranges.index(max(ranges))
        box.sort(key=lambda c: c[0][channel])
        half, seen, middle = sum(n for _, n in box) / 2, 0, 1
        for i, (_, n) in enumerate(box):
            seen += n
            if seen >= half:
                middle = min(max(i + 1, 1), len(box) - 1)
                break
        boxes += [box[:middle], box[middle:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple((sum(c[k] * n for c, n in box) + total // 2) // total for k in range(3)))
    return palette


def quantise(width, rows, colours):
    palette = palette_of(rows, colours)
    cache = {}

    def nearest(key):
        index = cache.get(key)
        if index is None:
            r, g, b = key
            index = min(range(len(palette)),
                        key=lambda i: (palette[i][0] - r) ** 2 * 3 + (palette[i][1] - g) ** 2 * 4
                        + (palette[i][2] - b) ** 2 * 2)
            cache[key] = index
        return index

    indexed = [bytes(nearest(bytes(row[i:i + 3])) for i in range(0, width * 3, 3)) for row in rows]
    return palette, indexed


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_png(path, width, height, rows, colours=0):
    if colours:
        palette, rows = quantise(width, rows, colours)
        header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
        extra = chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    else:
        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
        extra = b""
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description="Turns a .bmp screenshot or an .xwd dump into a PNG.")
    parser.add_argument("--width", type=int, default=0, help="scale down to this width")
    parser.add_argument("--crop", default="", help="X,Y,W,H: the rectangle to keep")
    parser.add_argument("--colours", type=int, default=0, help="at most this many colours (2 to 256)")
    parser.add_argument("source")
    parser.add_argument("target")
    args = parser.parse_args()
    if args.colours and not 2 <= args.colours <= 256:
        parser.error("--colours takes 2 to 256")
    try:
        with open(args.source, "rb") as f:
            data = f.read()
        width, height, rows = (read_bmp if data[:2] == b"BM" else read_xwd)(data)
        if args.crop:
            try:
                box = [int(v) for v in args.crop.split(",")]
            except ValueError:
                box = []
            if len(box) != 4:
                raise PictureError("--crop takes X,Y,W,H")
            width, height, rows = crop(width, height, rows, box)
        if args.width > 0:
            width, height, rows = scale(width, height, rows, args.width)
        write_png(args.target, width, height, rows, args.colours)
    except (OSError, PictureError, struct.error) as e:
        print("topng.py: %s: %s" % (args.source, e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
