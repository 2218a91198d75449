"""Flattens the RAR fixtures' manifest.json into the tab-separated table the tests read.
Usage: manifest_to_table.py MANIFEST TABLE (TABLE "-" writes to standard output)."""
import json
import sys

manifest_path, table_path = sys.argv[1], sys.argv[2]
with open(manifest_path, encoding="utf-8") as manifest:
    records = json.load(manifest)
with (sys.stdout if table_path == "-" else open(table_path, "w", encoding="utf-8")) as table:
    for first, record in sorted(records.items()):
        volumes = " ".join(record["volumes"])
        files = record.get("files") or {"": ""}
        for path, content in sorted(files.items()):
            table.write(f"{record['status']}\t{first}\t{volumes}\t{path}\t{content}\n")
