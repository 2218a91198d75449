#pragma once
// How the program ends once its windows have closed.

namespace tarnwick {

// Ends the process with `status` at once, without taking apart what it holds (the windows'
// remains, Qt's application object, fonts, plugins, the libraries' own state), which the
// process's end frees anyway: a few milliseconds of every double-click. Call only when nothing
// is left to do: every job over, its files in place and its threads joined, the settings synced
// as they were written. What is still queued for the session bus (the launcher entry's last
// update) is sent first, and the C streams are flushed.
[[noreturn]] void EndProgram(int status);

}  // namespace tarnwick
