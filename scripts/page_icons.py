#!/usr/bin/env python3
# The page's icons, drawn here in the PC's text colours: the blue screen, a light grey double-line box
# as the program's banner has it, and the six numbers of a quick pick as six bright white balls.
# page_icons.py DIRECTORY writes numora_icon_192.png and numora_icon_512.png into it (the sizes the web
# app manifest names). The same bytes every time: no time or tool name in the files.
import struct
import sys
import zlib

BLUE = (0x00, 0x00, 0xAA)
LIGHT_GREY = (0xAA, 0xAA, 0xAA)
WHITE = (0xFF, 0xFF, 0xFF)


def pixel(x, y):
    # In units of the icon's side: the frame's two lines, then the balls in two rows of three.
    if any(lo <= min(x, y, 1 - x, 1 - y) < lo + 0.025 for lo in (0.14, 0.19)):
        return LIGHT_GREY
    for row, cy in enumerate((0.40, 0.62)):
        for cx in (0.34, 0.50, 0.66):
            if (x - cx) ** 2 + (y - cy) ** 2 <= 0.062 ** 2:
                return WHITE
    return BLUE


def png(size):
    rows = bytearray()
    for py in range(size):
        rows.append(0)  # no filter
        for px in range(size):
            rows.extend(pixel((px + 0.5) / size, (py + 0.5) / size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + \
        chunk(b'IEND', b'')


for size in (192, 512):
    with open(f'{sys.argv[1]}/numora_icon_{size}.png', 'wb') as out:
        out.write(png(size))
