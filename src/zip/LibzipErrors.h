#pragma once
// Turns a failure libzip reports into the adapter's exceptions.

#include <zip.h>

#include <string>

namespace tarnwick {

// Raises CZipException or CFileException for `error`; `path` is the file the operation worked on,
// named by a file error.
[[noreturn]] void RaiseLibzipError(const zip_error_t& error, const std::string& path);

// The same for a libzip error code alone, with the current errno as its system part.
[[noreturn]] void RaiseLibzipError(int code, const std::string& path);

}  // namespace tarnwick
