#!/usr/bin/env python3
"""Writes the touch HUD's round sprites (white, tinted in the game) with anti-aliased edges:
resources/UI/Touch/RoundButton.png, StickRing.png and StickKnob.png."""
import math
import os
import struct
import zlib

SIZE = 256
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "UI", "Touch")


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def coverage(distance, edge):
    """How much of a pixel at `distance` from the centre lies inside radius `edge` (1 px ramp)."""
    return max(0.0, min(1.0, edge - distance + 0.5))


def draw(shade):
    rows = []
    c = (SIZE - 1) / 2.0
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            d = math.hypot(x - c, y - c)
            grey, alpha = shade(d, (y - c) / c)
            row += [grey, grey, grey, int(round(255 * max(0.0, min(1.0, alpha))))]
        rows.append(row)
    return rows


R = SIZE / 2.0 - 2.0


def round_button(d, v):
    # A filled disc with a brighter rim and a slight top light, so tints keep some depth.
    body = coverage(d, R)
    rim = coverage(d, R) - coverage(d, R - 7.0)
    grey = 255 if rim > 0.5 else int(225 + 20 * (-v))
    return max(0, min(255, grey)), body * (0.92 + 0.08 * rim)


def stick_ring(d, v):
    # A faint disc inside a clear ring.
    ring = coverage(d, R) - coverage(d, R - 10.0)
    inner = coverage(d, R - 10.0) * 0.22
    return 255, max(ring, inner)


def stick_knob(d, v):
    body = coverage(d, R)
    rim = coverage(d, R) - coverage(d, R - 9.0)
    grey = int(235 - 25 * v) if rim < 0.5 else 255
    return max(0, min(255, grey)), body


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "RoundButton.png"), draw(round_button))
    png(os.path.join(OUT, "StickRing.png"), draw(stick_ring))
    png(os.path.join(OUT, "StickKnob.png"), draw(stick_knob))
