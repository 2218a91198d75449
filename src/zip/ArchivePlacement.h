#pragma once
// How a new archive takes its name: it is written under a free name beside its target and moved
// onto the target only once complete, so a failed or cancelled run leaves the folder as it was
// and nothing a person had is lost.

#include <optional>
#include <string>

#include "output/Trash.h"

namespace tarnwick {

// A free hidden name beside `target` for the archive being written (".NAME.XXXXXX"); nothing is
// left there under it.
std::string FreeNameBeside(const std::string& target);

// Gives the complete archive `written` the name `target` in the same folder, by a rename that
// never replaces what holds the name (output/TakeName.h). Whatever is at `target` is first moved
// out of the way (the Trash, Trash.h) and returned; a file holding the same bytes is then
// removed again. Raises CFileException, removing `written`, when what is there cannot be moved
// or the archive cannot take its name.
std::optional<SetAsideFile> PutInPlace(const std::string& written, const std::string& target,
                                       const TrashSettings& trash = {});

}  // namespace tarnwick
