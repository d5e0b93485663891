#!/usr/bin/env python3
"""Makes the installer's welcome and finish picture: the product's icon on its blue, as the
164 x 314 pixel 24-bit BMP that the wizard shows on the left of those pages.

    wizard_bitmap.py ICON.png OUTPUT.bmp
The icon is an 8-bit RGBA PNG without interlacing (icons/128x128.png).
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 164, 314
BLUE = (0x24, 0x66, 0xEC)
ICON_TOP = 48


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path} is not a PNG")
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise SystemExit(f"{path} is not an 8-bit RGBA PNG without interlacing")
    raw = zlib.decompress(b"".join(chunks))
    stride = width * 4
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + nearest) & 0xFF
        rows.append(line)
        previous = line
    return width, height, rows


def main():
    icon_path, output = sys.argv[1:3]
    width, height, rows = read_png(icon_path)
    left = (WIDTH - width) // 2
    picture = [[BLUE] * WIDTH for _ in range(HEIGHT)]
    for y in range(height):
        for x in range(width):
            r, g, b, a = rows[y][4 * x:4 * x + 4]
            under = picture[ICON_TOP + y][left + x]
            picture[ICON_TOP + y][left + x] = tuple(
                (over * a + base * (255 - a)) // 255 for over, base in zip((r, g, b), under))
    padding = (4 - (WIDTH * 3) % 4) % 4
    pixels = bytearray()
    for line in reversed(picture):
        for r, g, b in line:
            pixels += bytes((b, g, r))
        pixels += bytes(padding)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(output, "wb") as file:
        file.write(header + info + pixels)


if __name__ == "__main__":
    main()
