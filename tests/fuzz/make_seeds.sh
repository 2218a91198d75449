#!/usr/bin/env bash
# Remakes the fuzz targets' seeds under tests/fuzz/seeds: RAR archives from the tests' fixture
# writer (through make_fuzz_seeds, built in the fuzz build) and ZIP archives from Info-ZIP zip and
# Python's zipfile. Usage: bash tests/fuzz/make_seeds.sh BUILD-FOLDER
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
python3 - "$seeds/zip" <<'PY'
import sys, zipfile
out = sys.argv[1]
for name, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED),
                     ("bzip2", zipfile.ZIP_BZIP2)):
    with zipfile.ZipFile(f"{out}/python-{name}.zip", "w", method) as z:
        z.writestr("a.txt", "tarnwick seed text\n" * 4)
        z.writestr("dir/", "")
        z.writestr("dir/b.bin", bytes(range(256)))
PY
