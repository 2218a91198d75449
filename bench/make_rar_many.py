#!/usr/bin/env python3
"""Writes a RAR archive of many small compressed entries for the RAR benchmark: COUNT copies of
the first file entry of a non-solid RAR 5.0 or RAR 1.5-4.x archive (its compressed data stands
alone), named dNNN/fNNNNNN.bin in 100 folders, in the source's format. No tool on Linux
compresses RAR, so the entries' data is RAR's own, taken from an archive it made.

usage: bench/make_rar_many.py SOURCE.rar COUNT OUTPUT.rar
"""
import struct
import sys
import zlib

SIGNATURE = b"Rar!\x1a\x07\x01\x00"
SIGNATURE15 = b"Rar!\x1a\x07\x00"
MAIN15, FILE15, END15 = 0x73, 0x74, 0x7B
FILE_FIXED15 = 32  # a RAR 1.5-4.x file header up to its name, base included
HOST_UNIX15 = 3  # names from other hosts use backslashes
FILE_HEADER = 2
END_OF_ARCHIVE = 5


def read_vint(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def vint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def block(header):
    """A block with its CRC and size in front of HEADER (type onwards)."""
    sized = vint(len(header)) + header
    return struct.pack("<I", zlib.crc32(sized)) + sized


def first_file(archive):
    """The first file header's fields (type onwards, name cut out) and its data."""
    at = len(SIGNATURE)
    while at < len(archive):
        size, fields = read_vint(archive, at + 4)
        end = fields + size
        kind, cursor = read_vint(archive, fields)
        flags, cursor = read_vint(archive, cursor)
        extra_size = data_size = 0
        if flags & 1:
            extra_size, cursor = read_vint(archive, cursor)
        if flags & 2:
            data_size, cursor = read_vint(archive, cursor)
        if kind == FILE_HEADER:
            file_flags, cursor = read_vint(archive, cursor)
            for _ in range(2):  # unpacked size, attributes
                _, cursor = read_vint(archive, cursor)
            cursor += 4 * bool(file_flags & 2) + 4 * bool(file_flags & 4)
            for _ in range(2):  # compression, host
                _, cursor = read_vint(archive, cursor)
            name_size, name_at = read_vint(archive, cursor)
            return (archive[fields:cursor], archive[name_at + name_size:end],
                    archive[end:end + data_size])
        at = end + data_size
    sys.exit("make_rar_many.py: no file entry in the source archive")


def block15(kind, flags, fields):
    """A RAR 1.5-4.x block: CRC16 (the CRC32's low half), type, flags and size before FIELDS."""
    sized = struct.pack("<BHH", kind, flags, 7 + len(fields)) + fields
    return struct.pack("<H", zlib.crc32(sized) & 0xFFFF) + sized


def write_many15(archive, count, out):
    at = len(SIGNATURE15)
    while at + 7 <= len(archive):
        kind, flags, size = struct.unpack_from("<BHH", archive, at + 2)
        data_size = struct.unpack_from("<I", archive, at + 7)[0] if flags & 0x8000 else 0
        if kind == MAIN15:
            out.write(archive[:at + size])
        if kind == FILE15:
            if flags & 0x0100:
                sys.exit("make_rar_many.py: the first entry's sizes are too large")
            fields = archive[at + 7:at + FILE_FIXED15]
            name_size = struct.unpack_from("<H", fields, 19)[0]
            after_name = archive[at + FILE_FIXED15 + name_size:at + size]
            data = archive[at + size:at + size + data_size]
            plain_flags = flags & ~0x0200  # the new names are ASCII: no Unicode form
            separator = b"/" if fields[8] == HOST_UNIX15 else b"\\"
            for i in range(count):
                name = b"d%03d%sf%06d.bin" % (i % 100, separator, i)
                named = fields[:19] + struct.pack("<H", len(name)) + fields[21:]
                out.write(block15(FILE15, plain_flags, named + name + after_name) + data)
            out.write(block15(END15, 0x4000, b""))
            return
        at += size + data_size
    sys.exit("make_rar_many.py: no file entry in the source archive")


def main():
    source, count, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    archive = open(source, "rb").read()
    if archive.startswith(SIGNATURE15):
        with open(output, "wb") as out:
            write_many15(archive, count, out)
        return
    if not archive.startswith(SIGNATURE):
        sys.exit("make_rar_many.py: the source is not a RAR archive")
    before_name, extra, data = first_file(archive)
    # the main header (the block after the signature) is kept as it stands
    main_size, main_fields = read_vint(archive, len(SIGNATURE) + 4)
    with open(output, "wb") as out:
        out.write(archive[:main_fields + main_size])
        for i in range(count):
            name = b"d%03d/f%06d.bin" % (i % 100, i)
            out.write(block(before_name + vint(len(name)) + name + extra))
            out.write(data)
        out.write(block(vint(END_OF_ARCHIVE) + vint(0) + vint(0)))


if __name__ == "__main__":
    main()
