#!/usr/bin/env python3
"""Writes assets/Animation.gif, the wait window's animation: twelve dots on a
ring, 48 x 48 pixels, one bright dot going round with a fading tail, twelve
frames of 80 ms, looping. The dots' edges are blended into the wait window's
body colour (BODY below, the colour of its background picture under the
animation); everything else is transparent.

Written byte by byte (GIF89a, LZW kept at 9-bit codes), so it needs nothing
but Python. Run from the repository root: python3 scripts/make-animation.py
"""

import math
import pathlib
import struct

SIZE = 48
DOTS = 12
RING = 16.5     # radius of the ring of dot centres
DOT = 3.6       # radius of a dot
DELAY = 8       # hundredths of a second per frame
BODY = (241, 241, 241)
LIT = (196, 32, 32)
DIM = (200, 200, 200)
LEVELS = 15     # shades between the body colour and a dot's colour
SAMPLES = 4     # per pixel side, for the edges


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def dot_colour(age):
    # age 0: the bright dot; the tail fades over five dots, the rest are dim.
    return mix(LIT, DIM, min(age, 5) / 5)


def frame_pixels(frame, palette, index_of):
    pixels = []
    centres = []
    for i in range(DOTS):
        angle = 2 * math.pi * i / DOTS - math.pi / 2
        centres.append((SIZE / 2 + RING * math.cos(angle), SIZE / 2 + RING * math.sin(angle), (frame - i) % DOTS))
    for y in range(SIZE):
        for x in range(SIZE):
            best = None
            for cx, cy, age in centres:
                inside = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        px = x + (sx + 0.5) / SAMPLES
                        py = y + (sy + 0.5) / SAMPLES
                        if (px - cx) ** 2 + (py - cy) ** 2 <= DOT * DOT:
                            inside += 1
                if inside:
                    best = (inside, age)
                    break
            if best is None:
                pixels.append(0)
                continue
            cover = round(best[0] / (SAMPLES * SAMPLES) * LEVELS)
            if cover == 0:
                pixels.append(0)
                continue
            colour = mix(BODY, dot_colour(best[1]), cover / LEVELS)
            if colour not in index_of:
                index_of[colour] = len(palette)
                palette.append(colour)
            pixels.append(index_of[colour])
    return pixels


def lzw(pixels):
    """9-bit codes: a clear code before every 254 literals keeps the table small."""
    clear, end = 256, 257
    codes = []
    for start in range(0, len(pixels), 254):
        codes.append(clear)
        codes.extend(pixels[start:start + 254])
    codes.append(end)
    out, bits, count = bytearray(), 0, 0
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([8])
    for start in range(0, len(out), 255):
        chunk = out[start:start + 255]
        blocks.append(len(chunk))
        blocks.extend(chunk)
    blocks.append(0)
    return bytes(blocks)


def main():
    palette = [BODY]  # index 0: transparent
    index_of = {}
    frames = [frame_pixels(f, palette, index_of) for f in range(DOTS)]
    if len(palette) > 256:
        raise SystemExit("too many colours")
    palette += [(0, 0, 0)] * (256 - len(palette))

    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", SIZE, SIZE, 0xF7, 0, 0)
    for colour in palette:
        out += bytes(colour)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for pixels in frames:
        # Restore to the background after each frame; index 0 is transparent.
        out += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x09, DELAY, 0, 0)
        out += struct.pack("<BHHHHB", 0x2C, 0, 0, SIZE, SIZE, 0)
        out += lzw(pixels)
    out += b"\x3B"
    path = pathlib.Path("assets/Animation.gif")
    path.write_bytes(bytes(out))
    print(f"{path}: {len(out)} bytes, {len(frames)} frames")


if __name__ == "__main__":
    main()
