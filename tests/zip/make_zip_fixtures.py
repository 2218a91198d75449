#!/usr/bin/env python3
"""Makes the ZIP archives the ZIP engine tests read, with the real tools: Info-ZIP zip, 7-Zip
(WinZip AES) and Python's zipfile. Usage: make_zip_fixtures.py OUTPUT_FOLDER

OUTPUT_FOLDER/payload is the tree most archives hold; every archive lies in OUTPUT_FOLDER."""

import binascii
import io
import os
import random
import stat
import struct
import subprocess
import sys
import zipfile

PASSWORD = "secret"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_payload(payload):
    rng = random.Random(4)
    write(os.path.join(payload, "text.txt"), b"plain text\n" * 500)
    # Several 64 KiB blocks of data that does not compress.
    write(os.path.join(payload, "data.bin"), bytes(rng.getrandbits(8) for _ in range(300_000)))
    write(os.path.join(payload, "sub", "nested.txt"), b"nested\n")
    # Repeats 40 KiB apart: only a window above 32 KiB (Deflate64, LZMA) finds them.
    block = bytes(rng.getrandbits(8) for _ in range(40_000))
    write(os.path.join(payload, "sub", "repeats.bin"), block * 3)
    write(os.path.join(payload, "empty.txt"), b"")


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def python_zip(path, entries, compression=zipfile.ZIP_STORED):
    """entries: (ZipInfo or name, bytes) pairs."""
    with zipfile.ZipFile(path, "w", compression) as archive:
        for info, data in entries:
            archive.writestr(info, data)


def payload_entries(payload):
    entries = []
    for root, _, files in sorted(os.walk(payload)):
        for name in sorted(files):
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                entries.append((os.path.relpath(full, payload), f.read()))
    return entries


def data_offset(path, name):
    """Where the data of the entry `name` starts in the archive at `path`."""
    with zipfile.ZipFile(path) as archive:
        header = archive.getinfo(name).header_offset
    with open(path, "rb") as f:
        f.seek(header + 26)
        name_size, extra_size = struct.unpack("<HH", f.read(4))
    return header + 30 + name_size + extra_size


def unix_entry(name, mode, data=b""):
    info = zipfile.ZipInfo(name)
    info.create_system = 3
    info.external_attr = mode << 16
    return info, data


def patch_name(path, placeholder, raw):
    """Replaces a name in the local and central headers; zipfile cannot write CP437 names."""
    with open(path, "rb") as f:
        data = f.read()
    assert data.count(placeholder) == 2 and len(placeholder) == len(raw)
    with open(path, "wb") as f:
        f.write(data.replace(placeholder, raw))


def legacy_names_zip(path, names, host, flagged=()):
    """An archive of raw byte names without the UTF-8 flag, as a legacy system writes them, then
    the `flagged` names as UTF-8 with the flag (zipfile writes every non-ASCII name so)."""
    placeholders = [b"%03d" % i + b"_" * (len(raw) - 3) for i, raw in enumerate(names)]
    entries = []
    for i, placeholder in enumerate(placeholders):
        info = zipfile.ZipInfo(placeholder.decode())
        info.create_system = host
        entries.append((info, b"entry %d\n" % i))
    for i, name in enumerate(flagged, len(names)):
        info = zipfile.ZipInfo(name)
        info.create_system = host
        entries.append((info, b"entry %d\n" % i))
    python_zip(path, entries)
    for placeholder, raw in zip(placeholders, names):
        patch_name(path, placeholder, raw)


# Realistic name sets for code-page detection, and the code page each archive is written in.
RUSSIAN = ["Документы/Отчёт за 2023 год.txt", "Документы/Договор аренды.txt",
           "Фото/Море.jpg", "Список покупок.txt"]
# "ソ" and "表" end in byte 0x5C, a backslash: read as CP437 they would split the name.
JAPANESE = ["報告書/売上報告.txt", "写真/海の写真.jpg", "買い物リスト.txt", "ソフト/表計算.xls"]
LEGACY_NAME_ARCHIVES = [("cp866.zip", RUSSIAN, "cp866", 0), ("koi8r.zip", RUSSIAN, "koi8_r", 3),
                        ("cp932.zip", JAPANESE, "cp932", 0),
                        ("short-cp1251.zip", ["Отчёт.txt", "Счёт.doc"], "cp1251", 0),
                        ("weak-cp932.zip", ["テスト.txt"], "cp932", 0)]


def unicode_path_zip(path):
    """Entries with an Info-ZIP Unicode path field (0x7075): the first and third fields' checksums
    are of another name (stale, to be ignored), the second's matches the stored CP437 name."""
    def field(crc_of, unicode):
        data = unicode.encode()
        return struct.pack("<HHBI", 0x7075, 5 + len(data), 1, binascii.crc32(crc_of)) + data
    stale = zipfile.ZipInfo("stale.txt")
    stale.extra = field(b"other.txt", "wrong.txt")
    good = zipfile.ZipInfo("goodX.txt")
    good.create_system = 0
    good.extra = field("good\u00e9.txt".encode("cp437"), "good\u00e9\u65e5.txt")
    # As Info-ZIP zip on Windows writes it (host NTFS, version 3.0, the field in both headers)
    # after a tool renamed the entry and kept the old field.
    windows = zipfile.ZipInfo("cafX.txt")
    windows.create_system, windows.create_version = 11, 30
    windows.extra = field("old\u00e9.txt".encode("cp437"), "old\u00e9.txt")
    python_zip(path, [(stale, b"stale\n"), (good, b"good\n"), (windows, b"windows\n")])
    patch_name(path, b"goodX.txt", "good\u00e9.txt".encode("cp437"))
    patch_name(path, b"cafX.txt", "caf\u00e9.txt".encode("cp437"))


def overlapping_zip(path):
    """Three central directory records that all point at the data of one entry."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("a.txt", b"A" * 100_000)
    data = buffer.getvalue()
    directory = data.index(b"PK\x01\x02")
    end = data.index(b"PK\x05\x06")
    record = data[directory:end]
    records = b"".join(record.replace(b"a.txt", name) for name in (b"a.txt", b"b.txt", b"c.txt"))
    end_record = bytearray(data[end:])
    struct.pack_into("<HHII", end_record, 8, 3, 3, len(records), directory)
    write(path, data[:directory] + records + bytes(end_record))


class Unseekable(io.RawIOBase):
    """A file zipfile cannot seek in, so it puts each entry's sizes in a data descriptor."""

    def __init__(self, buffer):
        self.buffer = buffer

    def writable(self):
        return True

    def write(self, data):
        return self.buffer.write(data)


def size_off_by_4gib_zip(path, compression, descriptor=False):
    """One entry whose central directory size is 2^32 above its real size, in a Zip64 field,
    while the local header (or with `descriptor`, the data descriptor after the data) holds the
    real size: a fault of some writers."""
    content = b"off by four gibibytes\n" * 10
    buffer = io.BytesIO()
    with zipfile.ZipFile(Unseekable(buffer) if descriptor else buffer, "w", compression) as archive:
        archive.writestr("sized.txt", content)
    data = buffer.getvalue()
    directory = data.index(b"PK\x01\x02")
    end = data.index(b"PK\x05\x06")
    record = bytearray(data[directory:directory + 46])
    name_size, extra_size = struct.unpack_from("<HH", record, 28)
    assert extra_size == 0
    struct.pack_into("<I", record, 24, 0xFFFFFFFF)
    zip64 = struct.pack("<HHQ", 0x0001, 8, len(content) + 2**32)
    struct.pack_into("<H", record, 30, len(zip64))
    records = bytes(record) + data[directory + 46:directory + 46 + name_size] + zip64
    end_record = bytearray(data[end:])
    struct.pack_into("<I", end_record, 12, len(records))
    write(path, data[:directory] + records + bytes(end_record))


def stored_size_plus_4gib_zip(path):
    """One stored entry whose Zip64 size, in the local header and the central directory alike, is
    its data's size plus 2^32, with no data descriptor: a fault of some writers. Its CRC is the
    data's."""
    content = b"stored, sized four gibibytes too large\n" * 10
    name = b"stored.txt"
    crc = binascii.crc32(content)
    zip64 = struct.pack("<HHQQ", 0x0001, 16, len(content) + 2**32, len(content))
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0x21, crc, 0xFFFFFFFF,
                        0xFFFFFFFF, len(name), len(zip64)) + name + zip64
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 45, 0, 0, 0, 0x21, crc,
                          0xFFFFFFFF, 0xFFFFFFFF, len(name), len(zip64), 0, 0, 0,
                          (stat.S_IFREG | 0o644) << 16, 0) + name + zip64
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central),
                      len(local) + len(content), 0)
    write(path, local + content + central + end)


def lzma_dictionary_zip(path, dictionary):
    """One LZMA entry whose properties ask for `dictionary` bytes of dictionary, whatever its
    content needs (its data was made with Python's default, 8 MiB, and reaches back far less)."""
    python_zip(path, [("data.txt", LZMA_DICTIONARY_CONTENT)], zipfile.ZIP_LZMA)
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        name_size, extra_size = struct.unpack_from("<HH", data, 26)
        # after the local header: the LZMA SDK's version, the properties' size, then the
        # properties (one byte of lc/lp/pb, four of dictionary size)
        struct.pack_into("<I", data, 30 + name_size + extra_size + 4 + 1, dictionary)
        f.seek(0)
        f.write(data)


LZMA_DICTIONARY_CONTENT = b"a dictionary far larger than its content\n" * 50


def timestamps_zip(path):
    """Entries whose DOS time (2020-01-01) differs from their exact time fields: an extended
    timestamp (0x5455) of 1,000,000,000 s, and an NTFS field (0x000A) of 1,234,567,890 s."""
    unix = zipfile.ZipInfo("extended.txt", date_time=(2020, 1, 1, 0, 0, 0))
    unix.extra = struct.pack("<HHBi", 0x5455, 5, 1, 1_000_000_000)
    ntfs = zipfile.ZipInfo("ntfs.txt", date_time=(2020, 1, 1, 0, 0, 0))
    filetime = (1_234_567_890 + 11_644_473_600) * 10_000_000
    ntfs.extra = struct.pack("<HHIHHQQQ", 0x000A, 32, 0, 1, 24, filetime, filetime, filetime)
    dos = zipfile.ZipInfo("dos.txt", date_time=(2020, 1, 1, 0, 0, 0))
    python_zip(path, [(unix, b"x\n"), (ntfs, b"x\n"), (dos, b"x\n")])


def main(out):
    payload = os.path.join(out, "payload")
    make_payload(payload)
    files = [e[0] for e in payload_entries(payload)]

    run(["zip", "-qr", os.path.join(out, "infozip.zip"), "."], payload)
    run(["zip", "-qr", "-P", PASSWORD, os.path.join(out, "traditional.zip"), "."], payload)
    run(["7z", "a", "-bd", "-tzip", "-mem=AES256", "-p" + PASSWORD,
         os.path.join(out, "aes.zip")] + files, payload)
    python_zip(os.path.join(out, "stored.zip"), payload_entries(payload))
    python_zip(os.path.join(out, "bzip2.zip"), payload_entries(payload), zipfile.ZIP_BZIP2)

    # More entries than the classic end record can count: zipfile writes Zip64 records.
    with zipfile.ZipFile(os.path.join(out, "zip64count.zip"), "w") as archive:
        for i in range(65_540):
            archive.writestr("d%05d/" % i, b"")
        for name, data in payload_entries(payload):
            archive.writestr(name, data)

    cp437 = zipfile.ZipInfo("cafX.txt")
    cp437.create_system = 0
    python_zip(os.path.join(out, "cp437.zip"), [(cp437, b"cp437 name\n")])
    patch_name(os.path.join(out, "cp437.zip"), b"cafX.txt", "caf\u00e9.txt".encode("cp437"))
    python_zip(os.path.join(out, "utf8.zip"), [("na\u00efve/\u65e5\u672c.txt", b"utf-8 name\n")])

    # Made on Linux by Info-ZIP zip: host Unix, names as bytes (one of them Latin-1, not UTF-8),
    # a backslash inside a file name, an executable.
    unix = os.path.join(out, "unix-names")
    write(os.path.join(unix, b"caf\xe9.txt".decode("utf-8", "surrogateescape")), b"latin-1\n")
    write(os.path.join(unix, "back\\slash.txt"), b"one file\n")
    write(os.path.join(unix, "run.sh"), b"#!/bin/sh\n")
    os.chmod(os.path.join(unix, "run.sh"), 0o755)
    run(["zip", "-qr", os.path.join(out, "infozip-unix.zip"), "."], unix)
    # Made on MS-DOS or Windows: there a backslash separates folders.
    dos = zipfile.ZipInfo("dir\\file.txt")
    dos.create_system = 0
    python_zip(os.path.join(out, "dos-backslash.zip"), [(dos, b"in a folder\n")])

    # The first entry is plain, the second encrypted.
    write(os.path.join(out, "mixed", "plain.txt"), b"plain\n")
    write(os.path.join(out, "mixed", "hidden.txt"), b"hidden\n")
    run(["zip", "-q", os.path.join(out, "mixed.zip"), "plain.txt"], os.path.join(out, "mixed"))
    run(["zip", "-q", "-P", PASSWORD, os.path.join(out, "mixed.zip"), "hidden.txt"],
        os.path.join(out, "mixed"))

    # Plain files and empty folders, then an encrypted file in one of those folders.
    folders = os.path.join(out, "mixed-folders")
    for name in ("one.txt", "two.txt", "docs/three.txt", "src/docs/secret.txt"):
        write(os.path.join(folders, name), name.encode() + b"\n")
    run(["zip", "-q", os.path.join(out, "mixed-folders.zip"), "one.txt", "two.txt",
         "docs/three.txt", "src/", "src/docs/"], folders)
    run(["zip", "-q", "-P", PASSWORD, os.path.join(out, "mixed-folders.zip"),
         "src/docs/secret.txt"], folders)

    # Methods other tools write: 7-Zip's LZMA, XZ, Deflate64 and PPMd.
    for method in ("LZMA", "XZ", "Deflate64", "PPMd"):
        run(["7z", "a", "-bd", "-tzip", "-mm=" + method,
             os.path.join(out, "7z-%s.zip" % method.lower())] + files, payload)
    # PPMd encrypted both ways, and with the largest model a ZIP entry can declare.
    for encryption in ("AES256", "ZipCrypto"):
        run(["7z", "a", "-bd", "-tzip", "-mm=PPMd", "-mem=" + encryption, "-p" + PASSWORD,
             os.path.join(out, "7z-ppmd-%s.zip" % encryption.lower())] + files, payload)
    # text.txt alone, its properties changed to declare the largest model (256 MiB): 7-Zip fits
    # the model to the file, and a model that never fills decodes the same at any size.
    model = os.path.join(out, "ppmd-model-256m.zip")
    run(["7z", "a", "-bd", "-tzip", "-mm=PPMd", model, "text.txt"], payload)
    start = data_offset(model, "text.txt")
    with open(model, "r+b") as f:
        f.seek(start)
        properties, = struct.unpack("<H", f.read(2))
        f.seek(start)
        f.write(struct.pack("<H", properties | 0xFF << 4))
    # sub/repeats.bin is PPMd-packed: one byte of its data changed, and the model's order in its
    # properties set to 1, which no PPMd coder writes.
    ppmd = os.path.join(out, "7z-ppmd.zip")
    start = data_offset(ppmd, "sub/repeats.bin")
    with open(ppmd, "rb") as f:
        data = f.read()
    damaged = bytearray(data)
    damaged[start + 20_000] ^= 0xFF
    write(os.path.join(out, "7z-ppmd-damaged.zip"), bytes(damaged))
    bad_order = bytearray(data)
    bad_order[start] &= 0xF0
    write(os.path.join(out, "ppmd-bad-order.zip"), bytes(bad_order))

    # Entries of a few hundred bytes that inflate to hundreds of KiB; 327,700 zeros end just
    # after a 64 KiB boundary, where zlib still holds output once the data is used up.
    python_zip(os.path.join(out, "ratio-deflate.zip"), [("zeros.bin", bytes(327_700))],
               zipfile.ZIP_DEFLATED)
    python_zip(os.path.join(out, "ratio-bzip2.zip"), [("zeros.bin", bytes(2_000_000))],
               zipfile.ZIP_BZIP2)

    for name, names, code_page, host in LEGACY_NAME_ARCHIVES:
        legacy_names_zip(os.path.join(out, name), [n.encode(code_page) for n in names], host)
    # A word in capitals and in small letters, and one in capitals beside a flagged UTF-8 name.
    legacy_names_zip(os.path.join(out, "koi8r-cases.zip"),
                     ["ПРИВЕТ".encode("koi8_r"), "привет".encode("koi8_r")], 3)
    legacy_names_zip(os.path.join(out, "koi8r-beside-utf8.zip"), ["ПРИВЕТ".encode("koi8_r")], 3,
                     flagged=["привет"])
    unicode_path_zip(os.path.join(out, "unicode-path.zip"))
    overlapping_zip(os.path.join(out, "overlap.zip"))
    timestamps_zip(os.path.join(out, "timestamps.zip"))
    size_off_by_4gib_zip(os.path.join(out, "size4g-stored.zip"), zipfile.ZIP_STORED)
    size_off_by_4gib_zip(os.path.join(out, "size4g-deflate.zip"), zipfile.ZIP_DEFLATED)
    size_off_by_4gib_zip(os.path.join(out, "size4g-descriptor.zip"), zipfile.ZIP_STORED, True)
    stored_size_plus_4gib_zip(os.path.join(out, "stored-plus-4gib.zip"))
    # What `mysqldump ... | zip backup.zip -` makes: the entry "-" with the pipe's mode
    # (prw-------) and the bytes that came through it.
    subprocess.run(["zip", "-q", os.path.join(out, "pipe.zip"), "-"], check=True,
                   input=b"dump line 1\ndump line 2\n", stdout=subprocess.DEVNULL)

    lzma_dictionary_zip(os.path.join(out, "lzma-4gib-dictionary.zip"), 0xFFFFFFFF)
    python_zip(os.path.join(out, "no-entries.zip"), [])
    python_zip(os.path.join(out, "folders-only.zip"), [("a/", b""), ("a/b/", b"")])

    # A method no reader here knows (97, WavPack) in the first entry, the second stored.
    unknown = os.path.join(out, "unknown-method.zip")
    python_zip(unknown, [("packed.txt", b"wavpack data\n"), ("plain.txt", b"stored data\n")])
    with open(unknown, "r+b") as f:
        data = bytearray(f.read())
        struct.pack_into("<H", data, 8, 97)
        struct.pack_into("<H", data, data.index(b"PK\x01\x02") + 10, 97)
        f.seek(0)
        f.write(data)

    python_zip(os.path.join(out, "crc.zip"), [("bad.txt", b"checksum victim " * 64)])
    with open(os.path.join(out, "crc.zip"), "r+b") as f:
        data = f.read()
        f.seek(data.index(b"checksum victim") + 3)
        f.write(b"X")

    # One byte changed inside the first entry's data.
    for name in ("aes", "bzip2"):
        with open(os.path.join(out, name + ".zip"), "rb") as f:
            data = bytearray(f.read())
        data[100_000] ^= 0xFF
        write(os.path.join(out, name + "-damaged.zip"), bytes(data))

    write(os.path.join(out, "notzip.zip"), b"This is a text file, not an archive.\n" * 10)
    write(os.path.join(out, "empty.zip"), b"")

    # Hostile entries, one archive for each way out of the destination.
    python_zip(os.path.join(out, "traversal.zip"), [("../escape.txt", b"escaped\n")])
    python_zip(os.path.join(out, "absolute.zip"),
               [("/tmp/tarnwick-absolute-entry.txt", b"absolute\n")])
    python_zip(os.path.join(out, "symlink.zip"), [
        unix_entry("link", stat.S_IFLNK | 0o777, b"../outside"),
        unix_entry("link/pwned.txt", stat.S_IFREG | 0o644, b"pwned\n"),
    ])
    python_zip(os.path.join(out, "special.zip"), [
        unix_entry("fifo", stat.S_IFIFO | 0o644),
        unix_entry("device", stat.S_IFCHR | 0o644),
        unix_entry("setuid.sh", stat.S_IFREG | stat.S_ISUID | stat.S_ISGID | 0o755,
                   b"#!/bin/sh\n"),
    ])
    python_zip(os.path.join(out, "through-link.zip"), [("ondisk/x.txt", b"through\n")])
    python_zip(os.path.join(out, "over-link.zip"), [("linkfile", b"replaced\n")])

    # One stored entry of several 64 KiB blocks, for cancelling in the middle of a file.
    python_zip(os.path.join(out, "big.zip"), [("big.bin", b"B" * 1_000_000)])


if __name__ == "__main__":
    main(sys.argv[1])
