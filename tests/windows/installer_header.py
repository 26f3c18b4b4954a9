#!/usr/bin/env python3
"""Writes the header of an NSIS installer, unpacked, to standard output.

The header holds the texts of the installer's pages (UTF-16, which
`strings -e l` lists), so a check can read what a page says where Wine has no
display to show it. The installer is packed with LZMA, each block on its own:
after the first header, the header's block is its length (the top bit set
for a packed block), the five bytes of the LZMA properties and the stream.

usage: installer_header.py INSTALLER > header
"""

import lzma
import struct
import sys

MAGIC = b"\xef\xbe\xad\xdeNullsoftInst"


def header(installer: bytes) -> bytes:
    at = installer.find(MAGIC)
    if at < 4:
        raise SystemExit("no NSIS first header in the installer")
    # flags, signature and magic, the header's length, the data's length
    _, _, _, length, _ = struct.unpack_from("<II12sII", installer, at - 4)
    block = at - 4 + 28
    (size,) = struct.unpack_from("<I", installer, block)
    if not size & 0x80000000:
        return installer[block + 4 : block + 4 + size]
    packed = installer[block + 4 : block + 4 + (size & 0x7FFFFFFF)]
    props, stream = packed[0], packed[5:]
    (dict_size,) = struct.unpack_from("<I", packed, 1)
    lzma1 = {
        "id": lzma.FILTER_LZMA1,
        "lc": props % 9,
        "lp": props // 9 % 5,
        "pb": props // 45,
        "dict_size": dict_size,
    }
    unpacked = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[lzma1]).decompress(stream)
    if len(unpacked) != length:
        raise SystemExit(f"the header unpacks to {len(unpacked)} bytes, not {length}")
    return unpacked


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit("usage: installer_header.py INSTALLER")
    with open(sys.argv[1], "rb") as file:
        sys.stdout.buffer.write(header(file.read()))
