#!/usr/bin/env python3
"""Makes the ZIP archives the ZIP engine tests read, with the real tools: Info-ZIP zip, 7-Zip
(WinZip AES) and Python's zipfile. Usage: make_zip_fixtures.py OUTPUT_FOLDER

OUTPUT_FOLDER/payload is the tree most archives hold; every archive lies in OUTPUT_FOLDER."""

import os
import random
import stat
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

    python_zip(os.path.join(out, "no-entries.zip"), [])
    python_zip(os.path.join(out, "folders-only.zip"), [("a/", b""), ("a/b/", b"")])

    python_zip(os.path.join(out, "lzma.zip"), [("packed.txt", b"lzma data\n")], zipfile.ZIP_LZMA)
    with zipfile.ZipFile(os.path.join(out, "lzma.zip"), "a") as archive:
        archive.writestr("plain.txt", b"stored data\n")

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
