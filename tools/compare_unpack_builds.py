#!/usr/bin/env python3
"""Unpacks each archive with two builds of tarnwick-unpack and names every archive whose results
differ: exit status, printed messages, or the tree written (names, kinds, sizes, bytes, modes,
link targets and stored times; a time at or after the run's start is the time of writing and
counts as "now"). Each build unpacks a fresh copy of the archive and of the files beside it that
share its first name part (the other volumes of a set). With $TARNWICK_PASSWORD set, a password
prompt is answered with it (--password-stdin).

usage: tools/compare_unpack_builds.py UNPACK_BEFORE UNPACK_AFTER ARCHIVE...
"""
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time


def tree_of(folder, inputs, started):
    tree = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if relative in inputs:
                continue
            status = os.lstat(path)
            stamp = "now" if status.st_mtime_ns >= started else status.st_mtime_ns
            if os.path.islink(path):
                tree[relative] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                tree[relative] = ("folder", stamp)
            else:
                with open(path, "rb") as data:
                    digest = hashlib.sha256(data.read()).hexdigest()
                tree[relative] = ("file", status.st_size, digest, oct(status.st_mode), stamp)
    return tree


def unpack(program, archive, started):
    folder = tempfile.mkdtemp(prefix="tarnwick-compare-")
    try:
        stem = os.path.basename(archive).split(".")[0]
        for item in glob.glob(os.path.join(glob.escape(os.path.dirname(archive)), stem + "*")):
            if os.path.isfile(item):
                shutil.copy2(item, folder)
        inputs = set(os.listdir(folder))
        copy = os.path.join(folder, os.path.basename(archive))
        password = os.environ.get("TARNWICK_PASSWORD")
        command = [program, copy] + (["--password-stdin"] if password is not None else [])
        answer = (password + "\n").encode() if password is not None else None
        run = subprocess.run(command, input=answer, capture_output=True, timeout=600)
        output = run.stdout.decode("utf-8", "replace").replace(folder, "<folder>")
        return run.returncode, output, tree_of(folder, inputs, started)
    finally:
        shutil.rmtree(folder)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    before, after, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
    started = time.time_ns()
    differing = 0
    for archive in archives:
        old = unpack(before, archive, started)
        new = unpack(after, archive, started)
        if old == new:
            continue
        differing += 1
        print(f"{archive}: differs")
        for what, a, b in zip(("exit status", "output"), old[:2], new[:2]):
            if a != b:
                print(f"  {what}: {a!r} -> {b!r}")
        for name in sorted(set(old[2]) | set(new[2])):
            if old[2].get(name) != new[2].get(name):
                print(f"  {name}: {old[2].get(name)} -> {new[2].get(name)}")
    print(f"{len(archives)} archives, {differing} differ")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
