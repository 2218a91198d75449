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

// Moves the complete archive `written` onto `target` in the same folder. A file already at
// `target` whose bytes differ is first set aside (the Trash, Trash.h) and returned; one holding
// the same bytes is simply replaced. Raises CFileException, removing `written`, when the older
// file cannot be set aside or the archive cannot take its name.
std::optional<SetAsideFile> PutInPlace(const std::string& written, const std::string& target,
                                       const TrashSettings& trash = {});

}  // namespace tarnwick
