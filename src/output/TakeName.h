#pragma once
// Giving something new a name in a folder without ever replacing what holds that name: the thing
// is made at the name by a call that fails when the name is taken (a link, a no-replace rename,
// symlinkat); while it is taken, what holds it is moved out of the way and the call is tried
// again. So a file another program puts there at any moment is moved out of the way too, never
// lost.

#include <functional>
#include <string>

namespace tarnwick {

// `make` tries once to make the thing at its name: true when done, else false with errno set
// (EEXIST: the name is taken). `makeWay` runs while the name is taken: it frees the name or
// raises OutputError. Raises OutputError (CreateFile, naming `fullPath`) for any other failure
// of `make`, and when the name stays taken after many rounds.
void TakeName(const std::function<bool()>& make, const std::function<void()>& makeWay,
              const std::string& fullPath);

// renameat that never replaces what is at the new name: 0, else the error (EEXIST when something
// is there). A file system without the no-replace flag gets a look first, which leaves a short
// race with another writer.
int RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to);

}  // namespace tarnwick
