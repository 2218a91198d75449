# Tarnwick's entries in the right-click menu of GNOME Files (Nautilus), loaded by python3-nautilus:
# "Unpack here" on ZIP and RAR archives, "Create ZIP" on any file or folder. Each runs the
# program with the path as one argument of its own, never through a shell.
import os
import subprocess

from gi.repository import GObject, Nautilus

ARCHIVE_ENDINGS = (".zip", ".rar")

# The labels in the languages Tarnwick itself speaks; English otherwise.
LABELS = {
    "de": {"Unpack here": "Hier entpacken", "Create ZIP": "ZIP erstellen"},
    "ru": {"Unpack here": "Распаковать сюда", "Create ZIP": "Создать ZIP"},
}


def _language():
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        value = os.environ.get(name, "")
        if value:
            return value.split(":")[0].split("_")[0].split(".")[0]
    return ""


def _label(text):
    return LABELS.get(_language(), {}).get(text, text)


def _local_path(file_info):
    location = file_info.get_location()
    return location.get_path() if location is not None else None


def _run_each(_item, commands):
    for command in commands:
        subprocess.Popen(command, start_new_session=True)


class TarnwickMenu(GObject.GObject, Nautilus.MenuProvider):
    def _item(self, name, text, commands):
        item = Nautilus.MenuItem(name=name, label=_label(text), icon="tarnwick")
        item.connect("activate", _run_each, commands)
        return item

    # Nautilus 43 and later pass the selected files alone; older versions a window first.
    def get_file_items(self, *arguments):
        paths = [_local_path(file_info) for file_info in arguments[-1]]
        if not paths or None in paths:
            return []
        items = []
        if all(p.lower().endswith(ARCHIVE_ENDINGS) and not os.path.isdir(p) for p in paths):
            items.append(self._item("Tarnwick::UnpackHere", "Unpack here",
                                    [["tarnwick", p] for p in paths]))
        items.append(self._item("Tarnwick::CreateZip", "Create ZIP",
                                [["tarnwick", "--create-zip", p] for p in paths]))
        return items
