#pragma once
// Files and folders the fuzz targets make from each input. Every run works inside a private
// folder made once per process, so what a run leaves behind can be told from what it was given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::fuzz {

// The process's private scratch folder (made on first use, below the system's temporary folder,
// and removed when the process exits; one left by a process that crashed is removed by the next).
const std::string& ScratchRoot();

// A folder "tmp" inside the scratch folder, made the process's temporary folder (TMPDIR), so
// temporary files a run forgets can be seen.
const std::string& PrivateTemp();

// Makes the folder inside the scratch folder when missing and returns its path.
std::string ScratchFolder(const std::string& name);

// Writes the bytes to the path, replacing any file there; aborts when it cannot.
void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size);

// Names directly inside a folder, sorted; empty when it is missing.
std::vector<std::string> NamesIn(const std::string& folder);

// Removes the folder's content (links themselves, never what they point to), however deep, and
// keeps the folder.
void EmptyFolder(const std::string& folder);

// Stops the process with a message that libFuzzer records as a crash, after removing the
// scratch folder.
[[noreturn]] void Fail(const std::string& what);

}  // namespace tarnwick::fuzz
