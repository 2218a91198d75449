#!/usr/bin/env bash
# Makes the benchmark corpus in FOLDER, once; later runs keep what is there.
#   include/  a copy of /usr/include without its symbolic links (zip and 7-Zip follow links to
#             folders, Tarnwick and bsdtar do not, so every tool gets the same files)
#   big.bin   256 MiB of shared libraries from /usr/lib, concatenated in path order (byte order,
#             so the same machine always gives the same file). Machine code compresses about
#             3:1 as real files do; random data would only measure copying.
#   small/    100 folders of 1,000 one-byte files each: what packing holds per entry
#   links/    a copy of /usr/include with its symbolic links, for packing and unpacking links;
#             links with an absolute target or a ../ in it are left out: the unpackers refuse
#             a link that leads outside their destination (and 7-Zip every target that climbs,
#             even within the tree), and a refusal stops the double-click program at its error
#             box, so every tool unpacks the same tree without an error
#   empty.zip 1,000,000 empty entries in 1,000 folders (Python's zipfile): what unpacking holds
#             per entry
#   click/    five headers of /usr/include, about 150 KB: the small archive a double-click opens
#             most often, where the program's own start and end are most of the time
#
# usage: bench/make_corpus.sh FOLDER
set -euo pipefail
corpus=$1
mkdir -p "$corpus"
if [ ! -d "$corpus/include" ]; then
    cp -r /usr/include "$corpus/include.partial"
    find "$corpus/include.partial" -type l -delete
    mv "$corpus/include.partial" "$corpus/include"
fi
if [ ! -f "$corpus/big.bin" ]; then
    size=$((256 * 1024 * 1024))
    # head ends the pipe once it has enough, so cat's broken pipe is expected.
    (set +o pipefail; find /usr/lib -type f -name '*.so*' -size +0 -print0 | LC_ALL=C sort -z |
        xargs -0 cat 2>/dev/null | head -c "$size" >"$corpus/big.bin.partial")
    [ "$(stat -c %s "$corpus/big.bin.partial")" -eq "$size" ] ||
        { echo "make_corpus.sh: /usr/lib holds less than 256 MiB of shared libraries" >&2; exit 1; }
    mv "$corpus/big.bin.partial" "$corpus/big.bin"
fi
if [ ! -d "$corpus/small" ]; then
    python3 - "$corpus/small.partial" <<'PY'
import os, sys
root = sys.argv[1]
for folder in range(100):
    path = os.path.join(root, "d%03d" % folder)
    os.makedirs(path)
    for file in range(1000):
        with open(os.path.join(path, "f%04d" % file), "wb") as out:
            out.write(b"x")
PY
    mv "$corpus/small.partial" "$corpus/small"
fi
if [ ! -d "$corpus/click" ]; then
    mkdir -p "$corpus/click.partial"
    cp /usr/include/stdio.h /usr/include/stdlib.h /usr/include/string.h /usr/include/math.h \
        /usr/include/unistd.h "$corpus/click.partial/"
    mv "$corpus/click.partial" "$corpus/click"
fi
if [ ! -d "$corpus/links" ]; then
    cp -a /usr/include "$corpus/links.partial"
    mv "$corpus/links.partial" "$corpus/links"
fi
# Also on a copy an earlier version of this script made with every link.
find "$corpus/links" -type l \( -lname '/*' -o -lname '..' -o -lname '../*' -o -lname '*/..' \
    -o -lname '*/../*' \) -delete
if [ ! -f "$corpus/empty.zip" ]; then
    python3 - "$corpus/empty.zip.partial" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as archive:
    for folder in range(1000):
        for file in range(1000):
            info = zipfile.ZipInfo("e%04d/f%04d" % (folder, file), (2026, 12, 15, 12, 0, 0))
            info.external_attr = 0o100644 << 16
            archive.writestr(info, b"")
PY
    mv "$corpus/empty.zip.partial" "$corpus/empty.zip"
fi
