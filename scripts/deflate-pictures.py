#!/usr/bin/env python3
"""Deflates PNG files again, as tightly as zlib can (level 9), in place.

The asset generator's PNG writer compresses quickly, not tightly, and a PNG's
compressed rows gain nothing from the page's own transfer compression; the
page carries each picture's rows compressed once, well. The pixels stay
exactly the same: the rows are decompressed, compressed again and checked to
decompress to the same bytes; the other chunks are kept as they are.

Usage: scripts/deflate-pictures.py FILE.png...
"""
import struct
import sys
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'


def chunks(data):
    if not data.startswith(SIGNATURE):
        raise ValueError('not a PNG file')
    at = len(SIGNATURE)
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def deflate(path):
    with open(path, 'rb') as f:
        data = f.read()
    parts = list(chunks(data))
    rows = zlib.decompress(b''.join(body for kind, body in parts if kind == b'IDAT'))
    packer = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    packed = packer.compress(rows) + packer.flush()
    if zlib.decompress(packed) != rows:
        raise ValueError('the rows do not come back the same')
    out = [SIGNATURE]
    for kind, body in parts:
        if kind == b'IDAT':
            if packed is not None:
                out.append(chunk(b'IDAT', packed))
                packed = None
        else:
            out.append(chunk(kind, body))
    result = b''.join(out)
    if len(result) < len(data):
        with open(path, 'wb') as f:
            f.write(result)


for name in sys.argv[1:]:
    try:
        deflate(name)
    except (OSError, ValueError, zlib.error, struct.error) as error:
        sys.exit(f'deflate-pictures: {name}: {error}')
