#!/usr/bin/env python3
"""Unpacks every RAR 1.5-4.x archive of the shared fixtures that the manifest says reads ("ok")
through each engine in turn (tarnwick-bench unpack-rar-engine, TARNWICK_BENCH_ENGINE), and checks
the files written against the manifest's. Prints one Markdown row per archive: whether each
engine wrote the expected files, and its wall time as the bench reports it.

usage: tools/compare_rar_engines.py TARNWICK_BENCH FIXTURES_FOLDER
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

ENGINES = ("rar29", "libunarr", "libarchive")


def files_under(folder, inputs):
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if relative in inputs:
                continue
            if os.path.islink(path):
                found[relative] = "symlink:" + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as data:
                    found[relative] = hashlib.sha256(data.read()).hexdigest()
    return found


def unpack(bench, fixtures, record, engine):
    folder = tempfile.mkdtemp(prefix="tarnwick-engines-")
    try:
        for volume in record["volumes"]:
            shutil.copy(os.path.join(fixtures, volume), folder)
        environment = dict(os.environ, TARNWICK_BENCH_ENGINE=engine)
        run = subprocess.run([bench, "unpack-rar-engine",
                              os.path.join(folder, record["volumes"][0])],
                             capture_output=True, text=True, env=environment, timeout=600)
        report = dict(line.split(None, 1) for line in run.stdout.splitlines()
                      if len(line.split(None, 1)) == 2)
        right = files_under(folder, set(record["volumes"])) == record["files"]
        return right, report.get("wall", "?")
    finally:
        shutil.rmtree(folder)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bench, fixtures = sys.argv[1], sys.argv[2]
    with open(os.path.join(fixtures, "manifest.json")) as manifest:
        records = json.load(manifest)
    print("| Archive | " + " | ".join(f"{e}: right, wall" for e in ENGINES) + " |")
    print("|---|" + "---|" * len(ENGINES))
    totals = dict.fromkeys(ENGINES, 0)
    count = 0
    for name, record in sorted(records.items()):
        if record.get("status") != "ok" or name != record["volumes"][0]:
            continue
        with open(os.path.join(fixtures, name), "rb") as archive:
            if b"Rar!\x1a\x07\x00" not in archive.read(1 << 20):
                continue  # RAR 5.0, or older than 1.5
        count += 1
        cells = []
        for engine in ENGINES:
            right, wall = unpack(bench, fixtures, record, engine)
            totals[engine] += right
            cells.append(f"{'yes' if right else 'NO'}, {wall}")
        print(f"| {name} | " + " | ".join(cells) + " |")
    print()
    print(", ".join(f"{e}: {totals[e]} of {count} right" for e in ENGINES))


if __name__ == "__main__":
    main()
