#pragma once
// The engine host's confinement. Once the job's descriptors are in place and what the libraries
// would load on first use is loaded, the host gives up the file system (Landlock: every right
// the kernel knows, no path allowed) and every system call the engines do not need (seccomp:
// any other call kills the process), before it reads a byte of the archive. A library that an
// archive turns against the program can then read its archive and answer the job, nothing more.

namespace tarnwick {

// False in sanitizer builds: their runtime opens /proc files, writes reports and may start a
// symbolizer from inside the host, all of which the filter exists to forbid. There the host runs
// unconfined (as it runs without its memory limit) and the sanitizer watches the engines.
bool EngineHostSandboxed();

// Loads, while the file system is still open, what the engines would otherwise load on first use
// (EngineSandbox.cpp lists what and why).
void LoadWhatEnginesLoadLazily();

// Sets no_new_privs, then Landlock when the kernel has it, then the system-call filter. False
// when the filter could not be set: the host must then not run an engine. A kernel without
// Landlock is no failure: the filter alone holds.
bool ConfineEngineHost();

// Says once per program, on stderr, when the kernel lacks Landlock and engine hosts therefore run
// without their file-system layer.
void WarnOnceWithoutFileSystemLayer();

}  // namespace tarnwick
