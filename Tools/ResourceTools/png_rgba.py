"""Writes 8-bit RGBA PNG files from rows of pixels, for the build-time
pictures the tools draw from their own tables.

write_png(path, rows): rows is a list of equally long rows, each a list of
(red, green, blue, alpha) tuples.
"""
import struct
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, rows):
    width = len(rows[0]) if rows else 0
    raw = b"".join(b"\0" + b"".join(bytes(pixel) for pixel in row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)
