"""Minimal deterministic PNG encoder (RGB or RGBA, 8 bits per channel)."""
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, pixels, channels=3):
    """pixels: bytes/bytearray of width*height*channels, rows top to bottom."""
    assert channels in (3, 4)
    assert len(pixels) == width * height * channels
    stride = width * channels
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        raw += pixels[y * stride:(y + 1) * stride]
    colour_type = 2 if channels == 3 else 6
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
            _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def image_from_function(width, height, fn):
    """Builds an RGB image: fn(u, v) -> (r, g, b) floats in 0..1, u, v at texel centres
    (u to the right, v downwards, as glTF texture coordinates)."""
    out = bytearray(width * height * 3)
    i = 0
    for y in range(height):
        v = (y + 0.5) / height
        for x in range(width):
            r, g, b = fn((x + 0.5) / width, v)
            out[i] = max(0, min(255, int(r * 255 + 0.5)))
            out[i + 1] = max(0, min(255, int(g * 255 + 0.5)))
            out[i + 2] = max(0, min(255, int(b * 255 + 0.5)))
            i += 3
    return encode_png(width, height, out, 3)
