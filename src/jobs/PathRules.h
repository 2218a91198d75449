#pragma once
// Stateless rules on path strings and display text. Paths are UTF-8; the separator is the one of
// the path style: Windows ('\', drive letters, UNC) or POSIX ('/'). The program uses the host's.

#include <functional>
#include <string>
#include <string_view>

namespace tarnwick {

enum class PathStyle { Windows, Posix };

#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::Posix;
#endif

char SeparatorOf(PathStyle style);

// Lower-cased text after the last '.', or empty when there is none.
std::string ExtensionOf(std::string_view path);

// Text before the last separator. A bare drive "X:" becomes "X:\"; on POSIX a file in the root
// gives "/".
std::string FolderOf(std::string_view path, PathStyle style = kHostPathStyle);

// Text after the last separator: empty when the path ends in one.
std::string FileNameOf(std::string_view path, PathStyle style = kHostPathStyle);

// The path with the extension of its last component removed, trimmed of white space.
std::string WithoutExtension(std::string_view path, PathStyle style = kHostPathStyle);

// The text IsFolder asks the file system about: a UNC path gains a trailing separator.
std::string FolderProbeOf(std::string_view path, PathStyle style = kHostPathStyle);

// True when the path names an existing folder.
bool IsFolder(std::string_view path, PathStyle style = kHostPathStyle);

// The folder holding the path, one trailing separator ignored, no drive completion.
std::string SourceParentOf(std::string_view path, PathStyle style = kHostPathStyle);

// Shortens the text around "..." until measure(text) <= width. Counts are in whole UTF-8
// characters, so a cut never splits a character.
using TextMeasure = std::function<int(const std::string&)>;
std::string FitTextToWidth(const std::string& text, int width, const TextMeasure& measure);

}  // namespace tarnwick
