#pragma once
// A file that another writer makes by its path (libzip writes a new archive so) takes its name
// as an unpacked file does (PendingFile.h): it is written under a free hidden name beside its
// target and takes the target's name only once complete, by a rename that never replaces what
// holds the name. A failed or cancelled run leaves the folder as it was, and nothing a person
// had is lost.

#include <optional>
#include <string>

#include "output/Trash.h"

namespace tarnwick {

// A free hidden name beside `target` (".NAME.XXXXXX") for the writer to make its file at; nothing
// is left under it. Raises OutputError (CreateFile, naming `target`) when the folder takes no new
// name.
std::string FreeNameBeside(const std::string& target);

// Gives the complete file `written` the name `target` in the same folder (TakeName.h). Whatever
// holds the name is first moved out of the way (MoveAside.h) and returned; a file holding the same
// bytes is then removed again, and a folder is never moved. Raises OutputError (WriteFile, naming
// `target`; EISDIR for a folder at the name), removing `written`, when what is there cannot be
// moved or the file cannot take its name.
std::optional<SetAsideFile> PlaceWhenComplete(const std::string& written, const std::string& target,
                                              const TrashSettings& trash = {});

}  // namespace tarnwick
