#!/usr/bin/env python3
"""Runs one file manager's right-click entries as that file manager would, with the real program
under Qt's offscreen platform: "Unpack here" on a ZIP archive made by Info-ZIP zip (the archive
is unpacked beside itself) and "Create ZIP" on a folder (a new ZIP archive beside it).

Usage: file_manager_entry_test.py kde|nemo|thunar|nautilus PROGRAM ENTRIES_FOLDER
"""
import configparser
import importlib.util
import os
import shlex
import subprocess
import sys
import tempfile
import types
import zipfile

TIMEOUT = 60


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def read_entry(path, group):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser[group]


def command_line(exec_line, field_code, path):
    """The program's arguments for one selected path: the field code stands alone, so the path
    becomes one argument whatever characters it holds."""
    words = shlex.split(exec_line)
    if words.count(field_code) != 1:
        fail(f"{exec_line!r} does not hold {field_code} as an argument of its own")
    return [path if word == field_code else word for word in words]


class Scene:
    """A folder with an archive and a folder to pack, and the program on PATH as "tarnwick"."""

    def __init__(self, program, scratch):
        self.work = os.path.join(scratch, "my files")
        os.makedirs(os.path.join(self.work, "photos", "2026"))
        with open(os.path.join(self.work, "photos", "2026", "a.txt"), "w") as f:
            f.write("holiday\n")
        source = os.path.join(scratch, "source")
        os.makedirs(os.path.join(source, "docs"))
        with open(os.path.join(source, "docs", "read me.txt"), "w") as f:
            f.write("read me\n")
        self.archive = os.path.join(self.work, "pack 'one'.zip")
        subprocess.run(["zip", "-q", "-r", self.archive, "docs"], cwd=source, check=True)
        self.folder = os.path.join(self.work, "photos")

        bin_dir = os.path.join(scratch, "bin")
        os.makedirs(bin_dir)
        os.symlink(os.path.abspath(program), os.path.join(bin_dir, "tarnwick"))
        config = os.path.join(scratch, "config", "Tarnwick2")
        os.makedirs(config)
        with open(os.path.join(config, "tarnwick.conf"), "w") as f:
            f.write("[Tarnwick2]\nShowInExplorer=FALSE\nShowResultInExplorer=FALSE\n")
        self.env = dict(os.environ)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.update(PATH=bin_dir + os.pathsep + self.env.get("PATH", ""),
                        QT_QPA_PLATFORM="offscreen",
                        XDG_CONFIG_HOME=os.path.join(scratch, "config"))

    def run(self, argv):
        result = subprocess.run(argv, env=self.env, timeout=TIMEOUT, capture_output=True)
        if result.returncode != 0:
            fail(f"{argv} exited with {result.returncode}: {result.stderr.decode()}")

    def check(self):
        unpacked = os.path.join(self.work, "docs", "read me.txt")
        if not os.path.isfile(unpacked) or open(unpacked).read() != "read me\n":
            fail("the archive was not unpacked beside itself")
        new_zip = os.path.join(self.work, "photos.zip")
        if not os.path.isfile(new_zip):
            fail("no photos.zip beside the folder")
        with zipfile.ZipFile(new_zip) as z:
            if z.testzip() is not None or "photos/2026/a.txt" not in z.namelist():
                fail(f"photos.zip holds {z.namelist()}")


def kde(scene, entries):
    unpack = os.path.join(entries, "tarnwick-unpack.desktop")
    create = os.path.join(entries, "tarnwick-create-zip.desktop")
    for path in (unpack, create):
        # the desktop entry tool validates Dolphin's service menus too
        subprocess.run(["desktop-file-validate", path], check=True)
    types_unpack = read_entry(unpack, "Desktop Entry")["MimeType"].split(";")
    types_create = read_entry(create, "Desktop Entry")["MimeType"].split(";")
    if not {"application/zip", "application/vnd.rar", "application/x-rar"} <= set(types_unpack):
        fail(f"Unpack here is offered on {types_unpack}")
    if not {"application/octet-stream", "inode/directory"} <= set(types_create):
        fail(f"Create ZIP is offered on {types_create}")
    for path, action, name, target in ((unpack, "unpackHere", "Unpack here", scene.archive),
                                       (create, "createZip", "Create ZIP", scene.folder)):
        group = read_entry(path, "Desktop Action " + action)
        if group["Name"] != name:
            fail(f"{action} is named {group['Name']!r}")
        scene.run(command_line(group["Exec"], "%f", target))


def nemo(scene, entries):
    unpack = read_entry(os.path.join(entries, "tarnwick-unpack.nemo_action"), "Nemo Action")
    create = read_entry(os.path.join(entries, "tarnwick-create-zip.nemo_action"), "Nemo Action")
    if unpack["Selection"] != "s" or create["Selection"] != "s":
        fail("each action takes one selected item")
    if not {"application/zip", "application/vnd.rar"} <= set(unpack["Mimetypes"].split(";")):
        fail(f"Unpack here is offered on {unpack['Mimetypes']}")
    if "any" not in create["Extensions"].split(";"):
        fail(f"Create ZIP is offered on {create['Extensions']}")
    for group, name, target in ((unpack, "Unpack here", scene.archive),
                                (create, "Create ZIP", scene.folder)):
        if group["Name"] != name:
            fail(f"the action is named {group['Name']!r}")
        scene.run(command_line(group["Exec"], "%F", target))


def thunar(scene, entries):
    script = os.path.join(entries, "tarnwick.tap")
    if not os.access(script, os.X_OK):
        fail("tarnwick.tap is not executable")
    # as thunar-archive-plugin calls it: ACTION FOLDER FILE...
    scene.run([script, "extract-here", scene.work, scene.archive])
    scene.run([script, "create", scene.work, scene.folder])
    refused = subprocess.run([script, "extract-to", scene.work, scene.archive], env=scene.env,
                             capture_output=True, timeout=TIMEOUT)
    if refused.returncode == 0:
        fail("extract-to, which Tarnwick does not offer, succeeded")


def nautilus(scene, entries):
    # A stand-in for the two modules python3-nautilus hands its extensions.
    class MenuItem:
        def __init__(self, name, label, icon):
            self.name, self.label, self.icon, self.handlers = name, label, icon, []

        def connect(self, signal, handler, *data):
            assert signal == "activate"
            self.handlers.append((handler, data))

        def activate(self):
            for handler, data in self.handlers:
                handler(self, *data)

    repository = types.ModuleType("gi.repository")
    repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
    repository.Nautilus = types.SimpleNamespace(MenuProvider=type("MenuProvider", (), {}),
                                                MenuItem=MenuItem)
    gi = types.ModuleType("gi")
    gi.repository = repository
    sys.modules.update({"gi": gi, "gi.repository": repository})
    spec = importlib.util.spec_from_file_location(
        "tarnwick_nautilus", os.path.join(entries, "tarnwick-nautilus.py"))
    extension = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(extension)

    started = []
    real_popen = subprocess.Popen

    def popen(command, **options):
        started.append(real_popen(command, env=scene.env, **options))
        return started[-1]

    extension.subprocess = types.SimpleNamespace(Popen=popen)

    class FileInfo:
        def __init__(self, path):
            self.path = path

        def get_location(self):
            return types.SimpleNamespace(get_path=lambda: self.path)

    os.environ["LANGUAGE"] = "en"
    menu = extension.TarnwickMenu()
    labels = lambda items: [item.label for item in items]
    on_archive = menu.get_file_items([FileInfo(scene.archive)])
    on_folder = menu.get_file_items(None, [FileInfo(scene.folder)])  # the older call form
    if labels(on_archive) != ["Unpack here", "Create ZIP"] or labels(on_folder) != ["Create ZIP"]:
        fail(f"menus {labels(on_archive)} and {labels(on_folder)}")
    os.environ["LANGUAGE"] = "de"
    if labels(menu.get_file_items([FileInfo(scene.archive)])) != ["Hier entpacken",
                                                                  "ZIP erstellen"]:
        fail("no German labels")
    if menu.get_file_items([types.SimpleNamespace(get_location=lambda: None)]) != []:
        fail("entries offered on an item without a local path")
    for item in (on_archive[0], on_folder[0]):
        item.activate()
        status = started[-1].wait(TIMEOUT)
        if status != 0:
            fail(f"{started[-1].args} exited with {status}")


def main():
    entry, program, entries = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as scratch:
        scene = Scene(program, scratch)
        {"kde": kde, "nemo": nemo, "thunar": thunar, "nautilus": nautilus}[entry](scene, entries)
        scene.check()
    print(f"{entry}: Unpack here and Create ZIP ran the program")


if __name__ == "__main__":
    main()
