#!/usr/bin/env python3
"""Differential check: unpacks archives made by every archiver on the machine with Tarnwick's
workers and with unar, bsdtar and 7-Zip, and prints a table of where the unpacked trees differ
(names, bytes, links, times, empty folders).

usage: differential.py --unpack BUILD/tools/tarnwick-unpack
                       [--make-rar BUILD/tools/tarnwick-make-rar-corpus]
                       [--rar-fixtures ../shared/fixtures/rar] [--quick] [--work DIR]

Each cell compares one tool's tree with the most common tree of the tools for that archive
(ties go to the peers, never to Tarnwick): "ok", or the aspects that differ; "fail" when the
tool reported an error and wrote nothing the others agree on. Details of every difference follow
the table. With --quick only a few archives are made, and the exit status is 1 when Tarnwick's
names, bytes or links differ from the others' or it fails where they do not (the test suite runs
this); Tarnwick makes no empty folders, by design, so that aspect never fails the check.
"""

import argparse
import collections
import hashlib
import io
import json
import os
import random
import shutil
import struct
import binascii
import subprocess
import sys
import tempfile
import zipfile

PASSWORD = "secret"
FIXED_TIME = 1_600_000_000  # 2020-09-13, an even second (DOS times have 2 s steps)
TIMEOUT = 120
ASPECTS = ("names", "bytes", "links", "times", "dirs")


def write(path, data, when=FIXED_TIME):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (when, when))


def make_payload(root, with_link):
    rng = random.Random(11)
    write(os.path.join(root, "readme.txt"), b"differential check\n" * 300)
    write(os.path.join(root, "random.bin"), bytes(rng.getrandbits(8) for _ in range(200_000)))
    block = bytes(rng.getrandbits(8) for _ in range(40_000))
    write(os.path.join(root, "deep/er/repeats.bin"), block * 3)
    write(os.path.join(root, "deep/empty.txt"), b"")
    write(os.path.join(root, "na\u00efve \u65e5\u672c.txt"), "unicode name\n".encode())
    write(os.path.join(root, "old.txt"), b"from 2001\n", when=1_000_000_000)
    os.makedirs(os.path.join(root, "empty-folder"), exist_ok=True)
    if with_link:
        os.symlink("readme.txt", os.path.join(root, "link-to-readme"))
    for folder in ("deep/er", "deep", "empty-folder"):
        os.utime(os.path.join(root, folder), (FIXED_TIME, FIXED_TIME))


def run(args, cwd=None, stdin=None):
    return subprocess.run(args, cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=TIMEOUT)


class Case:
    def __init__(self, name, volumes, password=None):
        self.name = name
        self.volumes = volumes  # the first one is opened
        self.password = password


# ---- the corpus -------------------------------------------------------------------------------

def files_of(payload, links=False):
    names = []
    for root, dirs, files in os.walk(payload):
        dirs.sort()
        for name in sorted(files + ([] if links else [])):
            path = os.path.join(root, name)
            if os.path.islink(path) and not links:
                continue
            names.append(os.path.relpath(path, payload))
    return names


def zip_tool_cases(payload, out):
    def infozip(name, *options):
        path = os.path.join(out, name + ".zip")
        run(["zip", "-qr", *options, path, "."], cwd=payload).check_returncode()
        return Case("zip " + name, [path], PASSWORD if "-P" in options else None)
    return [infozip("default"), infozip("store", "-0"), infozip("bzip2", "-Z", "bzip2"),
            infozip("symlinks", "-y"), infozip("traditional", "-P", PASSWORD)]


def sevenzip_cases(payload, out, quick):
    methods = ["LZMA"] if quick else ["Copy", "Deflate", "Deflate64", "BZip2", "LZMA", "PPMd",
                                      "XZ"]
    cases = []
    for method in methods:
        path = os.path.join(out, "7z-%s.zip" % method)
        if run(["7z", "a", "-bd", "-tzip", "-mm=" + method, path, "."], cwd=payload).returncode:
            print("7-Zip offers no ZIP method %s: left out" % method, file=sys.stderr)
            continue
        cases.append(Case("7z " + method, [path]))
    if not quick:
        for encryption in ("AES256", "AES128", "ZipCrypto"):
            path = os.path.join(out, "7z-%s.zip" % encryption)
            run(["7z", "a", "-bd", "-tzip", "-mem=" + encryption, "-p" + PASSWORD, path, "."],
                cwd=payload).check_returncode()
            cases.append(Case("7z " + encryption, [path], PASSWORD))
    return cases


def bsdtar_cases(payload, out):
    cases = []
    for label, options in (("deflate", []), ("store", ["--options", "zip:compression=store"])):
        path = os.path.join(out, "bsdtar-%s.zip" % label)
        run(["bsdtar", "--format", "zip", *options, "-cf", path, "."],
            cwd=payload).check_returncode()
        cases.append(Case("bsdtar " + label, [path]))
    return cases


def python_entries(payload):
    for name in files_of(payload):
        with open(os.path.join(payload, name), "rb") as f:
            yield name, f.read()


def python_info(name, compression=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, date_time=(2020, 9, 13, 12, 26, 40))
    info.compress_type = compression
    info.external_attr = 0o644 << 16
    return info


class Unseekable(io.RawIOBase):
    """A file zipfile cannot seek in, so it writes data descriptors after each entry."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, data):
        return self.f.write(data)


def unicode_path_field(raw_name, name):
    data = name.encode()
    return struct.pack("<HHBI", 0x7075, 5 + len(data), 1, binascii.crc32(raw_name)) + data


def python_cases(payload, out, quick):
    entries = list(python_entries(payload))
    cases = []

    def archive(name, fill):
        path = os.path.join(out, "py-%s.zip" % name)
        fill(path)
        cases.append(Case("python " + name, [path]))

    def descriptors(path):
        with open(path, "wb") as f, zipfile.ZipFile(Unseekable(f), "w") as z:
            for name, data in entries:
                z.writestr(python_info(name), data)

    def zip64(path):
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in entries:
                with z.open(python_info(name), "w", force_zip64=True) as f:
                    f.write(data)

    def extras_and_comments(path):
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            z.comment = b"archive comment"
            for name, data in entries:
                info = python_info(name)
                # Extended timestamp (0x5455) an hour after the DOS time, and an unknown field.
                info.extra = struct.pack("<HHBI", 0x5455, 5, 1, FIXED_TIME + 3600) + \
                    struct.pack("<HH", 0xCAFE, 3) + b"xyz"
                info.comment = b"comment of " + name.encode()
                z.writestr(info, data)

    def unicode_path(path):
        # Stored names in CP437 with "?" for what it cannot hold, the real name in 0x7075.
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in entries:
                raw = name.encode("cp437", "replace")
                info = python_info(raw.decode("cp437"))
                if not name.isascii():
                    info = python_info("".join(c if c.isascii() else "_" for c in name))
                    raw = info.filename.encode()
                    info.extra = unicode_path_field(raw, name)
                z.writestr(info, data)

    def legacy_names(path, names, code_page, host):
        # Names in a legacy code page, no UTF-8 flag: zipfile only writes ASCII or flagged UTF-8,
        # so same-length ASCII names are replaced afterwards.
        raws = [n.encode(code_page) for n in names]
        holders = [b"%03d" % i + b"_" * (len(r) - 3) for i, r in enumerate(raws)]
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for i, holder in enumerate(holders):
                info = python_info(holder.decode())
                info.create_system = host
                z.writestr(info, b"entry %d\n" % i)
        with open(path, "rb") as f:
            data = f.read()
        for holder, raw in zip(holders, raws):
            data = data.replace(holder, raw)
        with open(path, "wb") as f:
            f.write(data)

    archive("descriptors", descriptors)
    archive("zip64", zip64)
    if not quick:
        archive("extras-comments", extras_and_comments)
        archive("unicode-path", unicode_path)
        russian = ["Документы/Отчёт за 2023 год.txt", "Документы/Договор аренды.txt",
                   "Фото/Море.jpg", "Список покупок.txt"]
        japanese = ["報告書/売上報告.txt", "写真/海の写真.jpg", "買い物リスト.txt",
                    "ソフト/表計算.xls"]
        for label, names, code_page, host in (("cp866", russian, "cp866", 0),
                                              ("koi8-r", russian, "koi8_r", 3),
                                              ("cp1251", russian, "cp1251", 0),
                                              ("cp932", japanese, "cp932", 0)):
            archive(label + "-names",
                    lambda path, n=names, c=code_page, h=host: legacy_names(path, n, c, h))
    return cases


def rar_writer_cases(make_rar, out, quick):
    folder = os.path.join(out, "rar-writer")
    os.makedirs(folder)
    firsts = run([make_rar, folder]).stdout.decode().split()
    cases = []
    for first in firsts:
        name = os.path.basename(first).split(".")[0]
        if quick and name != "writer-rar5":
            continue
        stem = os.path.basename(first).split(".part")[0].split(".rar")[0]
        volumes = sorted(os.path.join(folder, f) for f in os.listdir(folder)
                         if f.startswith(stem + ".") and f.endswith(".rar"))
        volumes.sort(key=lambda v: v != first)
        cases.append(Case("rar " + name, volumes, PASSWORD if "password" in name else None))
    return cases


def rar_fixture_cases(fixtures, quick):
    with open(os.path.join(fixtures, "manifest.json")) as f:
        manifest = json.load(f)
    cases = []
    for name, entry in sorted(manifest.items()):
        if entry.get("status") != "ok" or (quick and name != "rar.rar"):
            continue
        cases.append(Case("shared " + name,
                          [os.path.join(fixtures, v) for v in entry["volumes"]]))
    return cases


# ---- unpacking and comparing ------------------------------------------------------------------

def unpack_commands(tarnwick):
    def tarnwick_run(archive, folder, password):
        if password:
            return run([tarnwick, archive, "--password-stdin"], stdin=(password + "\n").encode())
        return run([tarnwick, archive], stdin=b"")

    def unar_run(archive, folder, password):
        return run(["unar", "-q", "-f", "-D", "-o", folder, archive] +
                   (["-p", password] if password else []), stdin=b"")

    def bsdtar_run(archive, folder, password):
        return run(["bsdtar", "-xf", archive, "-C", folder] +
                   (["--passphrase", password] if password else []), stdin=b"")

    def sevenzip_run(archive, folder, password):
        return run(["7z", "x", "-y", "-bd", "-o" + folder, "-p" + (password or ""), archive],
                   stdin=b"")

    return {"tarnwick": tarnwick_run, "unar": unar_run, "bsdtar": bsdtar_run, "7z": sevenzip_run}


def snapshot(folder, leave_out):
    tree = {aspect: {} for aspect in ASPECTS}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if rel in leave_out:
                continue
            if os.path.islink(path):
                tree["names"][rel] = "link"
                tree["links"][rel] = os.readlink(path)
            elif os.path.isfile(path):
                tree["names"][rel] = "file"
                with open(path, "rb") as f:
                    tree["bytes"][rel] = hashlib.sha256(f.read()).hexdigest()[:16]
                tree["times"][rel] = int(os.lstat(path).st_mtime)
            elif os.path.isdir(path) and not os.listdir(path):
                tree["dirs"][rel] = "empty"
    return tree


def same(aspect, a, b):
    if aspect != "times":
        return a == b
    # DOS times have 2 s steps; a tool that reads a finer field lands within a second of it.
    return a.keys() == b.keys() and all(abs(a[k] - b[k]) <= 1 for k in a)


def differences(aspect, mine, reference, limit=3):
    keys = sorted(set(mine) | set(reference))
    shown = []
    for key in keys:
        if aspect == "times" and key in mine and key in reference:
            if abs(mine[key] - reference[key]) > 1:
                shown.append("%s %+ds" % (key, mine[key] - reference[key]))
        elif mine.get(key) != reference.get(key):
            shown.append("%s: %s vs %s" % (key, mine.get(key, "-"), reference.get(key, "-")))
    more = len(shown) - limit
    return "; ".join(shown[:limit]) + (" (+%d more)" % more if more > 0 else "")


def compare(case, results, tool_order):
    """Cells and details for one case. results: tool -> (status, output, tree)."""
    cells = {tool: [] for tool in results}
    details = []
    for aspect in ASPECTS:
        groups = []  # [value, tools]
        for tool in tool_order:
            value = results[tool][2][aspect]
            for group in groups:
                if same(aspect, group[0], value):
                    group[1].append(tool)
                    break
            else:
                groups.append([value, [tool]])
        # Most tools first; among equals the group with more tools that succeeded, then the one
        # holding the first peer (Tarnwick is last).
        reference = max(groups, key=lambda g: (len(g[1]),
                                               sum(results[t][0] == 0 for t in g[1]),
                                               -min(tool_order.index(t) for t in g[1])))
        for value, tools in groups:
            if value is reference[0]:
                continue
            for tool in tools:
                cells[tool].append(aspect)
                details.append("%s | %s | %s | %s" % (case.name, tool, aspect,
                                                      differences(aspect, value, reference[0])))
    for tool, (status, output, _) in results.items():
        if status != 0:
            cells[tool].insert(0, "fail")
            lines = [line.strip() for line in output.splitlines() if line.strip()]
            text = " / ".join(lines[-2:])[:200]
            details.append("%s | %s | exit %d | %s" % (case.name, tool, status, text))
    return {tool: ", ".join(c) if c else "ok" for tool, c in cells.items()}, details


def unpack_case(case, commands, work):
    results = {}
    for tool, command in commands.items():
        folder = os.path.join(work, "out", case.name.replace(" ", "_").replace("/", "_"), tool)
        os.makedirs(folder)
        copies = []
        for volume in case.volumes:
            # Tarnwick opens .zip and .rar files only: a self-extracting .exe goes in as .rar.
            name = os.path.basename(volume)
            if name.endswith(".exe"):
                name = name[:-4] + ".rar"
            copies.append(os.path.join(folder, name))
            shutil.copyfile(volume, copies[-1])
        try:
            done = command(copies[0], folder, case.password)
            status, output = done.returncode, done.stdout.decode(errors="replace")
        except subprocess.TimeoutExpired:
            status, output = 124, "timed out after %d s" % TIMEOUT
        results[tool] = (status, output,
                         snapshot(folder, {os.path.basename(c) for c in copies}))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unpack", required=True, help="the tarnwick-unpack driver")
    parser.add_argument("--make-rar", help="tarnwick-make-rar-corpus (the tests' RAR writer)")
    parser.add_argument("--rar-fixtures", help="the shared RAR fixtures folder")
    parser.add_argument("--quick", action="store_true", help="a few archives; fail on faults")
    parser.add_argument("--work", help="keep the corpus and trees here (default: temporary)")
    args = parser.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="tarnwick-differential-")
    if os.path.exists(os.path.join(work, "out")):
        shutil.rmtree(work)
    os.makedirs(work, exist_ok=True)
    payload = os.path.join(work, "payload")
    # Tarnwick declines links in ZIP archives for now: the quick check leaves them out.
    make_payload(payload, with_link=not args.quick)
    corpus = os.path.join(work, "corpus")
    os.makedirs(corpus)

    cases = zip_tool_cases(payload, corpus)[:1 if args.quick else None]
    cases += sevenzip_cases(payload, corpus, args.quick)
    if not args.quick:
        cases += bsdtar_cases(payload, corpus)
    cases += python_cases(payload, corpus, args.quick)
    if args.make_rar:
        cases += rar_writer_cases(args.make_rar, corpus, args.quick)
    if args.rar_fixtures and os.path.isdir(args.rar_fixtures):
        cases += rar_fixture_cases(args.rar_fixtures, args.quick)
    elif args.rar_fixtures:
        print("no RAR fixtures at %s: left out" % args.rar_fixtures, file=sys.stderr)

    commands = unpack_commands(os.path.abspath(args.unpack))
    tool_order = ["unar", "7z", "bsdtar", "tarnwick"]
    rows, all_details, faults = [], [], []
    for case in cases:
        cells, details = compare(case, unpack_case(case, commands, work), tool_order)
        rows.append((case.name, cells))
        all_details += details
        mine = cells["tarnwick"].split(", ")
        if any(aspect in mine for aspect in ("fail", "names", "bytes", "links")):
            faults.append(case.name)

    print("| archive | " + " | ".join(tool_order) + " |")
    print("|---" * (len(tool_order) + 1) + "|")
    for name, cells in rows:
        print("| %s | %s |" % (name, " | ".join(cells[t] for t in tool_order)))
    if all_details:
        print("\narchive | tool | aspect | differences (this tool vs the most common tree)")
        for line in all_details:
            print(line)
    if not args.work:
        shutil.rmtree(work)
    if args.quick and faults:
        print("\nTarnwick differs from the other tools on: " + ", ".join(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
