#!/usr/bin/env bash
# Remakes the fuzz targets' seeds under tests/fuzz/seeds: RAR archives from the tests' fixture
# writer (through make_fuzz_seeds, built in the fuzz build) and ZIP archives from Info-ZIP zip,
# 7-Zip, bsdtar and Python's zipfile. Usage: bash tests/fuzz/make_seeds.sh BUILD-FOLDER
set -euo pipefail
build=${1:?usage: make_seeds.sh BUILD-FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/seeds
cmake --build "$build" --target make_fuzz_seeds
rm -rf "$seeds/rar" "$seeds/join" "$seeds/zip"
"$build/tests/fuzz/make_fuzz_seeds" "$seeds"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$seeds/zip" "$work/src/dir"
printf 'tarnwick seed text\n' > "$work/src/a.txt"
head -c 300 /dev/zero | tr '\0' 'Z' > "$work/src/dir/b.bin"
ln -s a.txt "$work/src/link"
(cd "$work/src" && zip -qr -X -y "$seeds/zip/infozip.zip" a.txt dir link)
(cd "$work/src" && zip -qr -X -P fuzz-password "$seeds/zip/infozip-encrypted.zip" a.txt dir)
# the other ZIP writers on the machine, each method they offer (7-Zip's PPMd too: declined by name)
for method in Deflate Deflate64 BZip2 LZMA PPMd; do
    (cd "$work/src" && 7z a -bd -tzip -mm=$method "$seeds/zip/7zip-${method,,}.zip" a.txt dir \
        >/dev/null)
done
(cd "$work/src" && 7z a -bd -tzip -mem=AES256 -pfuzz-password "$seeds/zip/7zip-aes.zip" a.txt \
    >/dev/null)
(cd "$work/src" && bsdtar --format zip -cf "$seeds/zip/bsdtar.zip" a.txt dir link)
python3 - "$seeds/zip" <<'PY'
import sys, zipfile
out = sys.argv[1]
for name, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED),
                     ("bzip2", zipfile.ZIP_BZIP2), ("lzma", zipfile.ZIP_LZMA)):
    with zipfile.ZipFile(f"{out}/python-{name}.zip", "w", method) as z:
        z.writestr("a.txt", "tarnwick seed text\n" * 4)
        z.writestr("dir/", "")
        z.writestr("dir/b.bin", bytes(range(256)))
PY
