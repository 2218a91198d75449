#pragma once
// Setting a person's file aside instead of losing it. When a job would replace a file whose
// content differs from what it brings, the older file goes to the Trash first, as the desktop's
// file manager would put it there (the freedesktop.org Trash layout), so that it can be
// restored from there. The file is only ever renamed, never copied: a file system without a
// trash that a rename reaches keeps the file beside, under a name that says it is the older copy.

#include <string>

namespace tarnwick {

// Where the home trash is looked for; tests point it at a temporary folder.
struct TrashSettings {
    std::string dataHome;  // empty: $XDG_DATA_HOME, else $HOME/.local/share
};

// What became of a file that was set aside.
struct SetAsideFile {
    std::string originalPath;  // where it was (absolute), as shown to the person
    std::string newPath;       // where it is now: in a trash's files/ folder, or beside
    bool inTrash = false;      // false: kept beside, as "NAME (older copy).EXT"
    std::string infoPath;      // its .trashinfo in the trash; empty when kept beside
};

// Moves what is at `name` in the open folder `folder` (a file, a link itself, a FIFO, a socket,
// a device node) out of the way by a rename: into the trash of its file system with its
// .trashinfo (the home trash when it is on the same file system, else that file system's own
// trash where the desktop's file managers look for one: $topdir/.Trash/$uid below a sticky,
// unlinked .Trash, else $topdir/.Trash-$uid), else beside it under a name that says it is the
// older copy. $topdir is found from the open folder itself, so links on the way to it do not
// count. `fullPath` is its path as shown; a relative one is taken from the current folder. Raises
// OutputError (step WriteFile) when it cannot be moved at all, with ENOENT when nothing is at
// the name any more.
SetAsideFile SetAside(int folder, const std::string& name, const std::string& fullPath,
                      const TrashSettings& settings = {});

// Removes a file set aside and its .trashinfo: for what proved not worth keeping once moved.
void Discard(const SetAsideFile& file);

// True when the two open regular files hold the same bytes. Reads both from offset 0 without
// moving their file offsets.
bool SameContent(int first, int second);

}  // namespace tarnwick
