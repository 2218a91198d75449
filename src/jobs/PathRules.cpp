/*
 * Implements the path and display-text rules as string work around the last separator of the given
 * style. Only IsFolder touches the file system, and it does so after FolderProbeOf adjusts the
 * text. FitTextToWidth cuts only at UTF-8 character starts found by a byte scan and calls the
 * caller's measure on every try.
 */
#include "jobs/PathRules.h"

#include <filesystem>
#include <vector>

namespace tarnwick {

namespace {

std::string_view::size_type LastSeparator(std::string_view path, PathStyle style) {
    return path.rfind(SeparatorOf(style));
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Byte offsets at which each UTF-8 character starts, followed by the text's length.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx; for "aé" the starts are {0, 1} and then 3 is
        // appended.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(text.size());
    return starts;
}

}  // namespace

char SeparatorOf(PathStyle style) {
    return style == PathStyle::Windows ? '\\' : '/';
}

std::string ExtensionOf(std::string_view path) {
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(path.substr(dot + 1));
    for (char& c : extension) {
        // Only ASCII A to Z are lowered; other UTF-8 bytes pass through unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

std::string FolderOf(std::string_view path, PathStyle style) {
    const auto separator = LastSeparator(path, style);
    if (separator == std::string_view::npos) return {};
    std::string folder(path.substr(0, separator));
    // "C:\file" gives "C:", which becomes "C:\" so it still names the drive's root.
    if (style == PathStyle::Windows && folder.size() == 2 && folder[1] == ':') folder += '\\';
    // "/file" has its separator at 0, which would otherwise yield an empty folder.
    if (style == PathStyle::Posix && separator == 0) folder = "/";
    return folder;
}

std::string FileNameOf(std::string_view path, PathStyle style) {
    const auto separator = LastSeparator(path, style);
    // A path with no separator is all file name.
    if (separator == std::string_view::npos) return std::string(path);
    return std::string(path.substr(separator + 1));
}

std::string WithoutExtension(std::string_view path, PathStyle style) {
    const auto separator = LastSeparator(path, style);
    const auto componentStart = separator == std::string_view::npos ? 0 : separator + 1;
    const auto dot = path.rfind('.');
    // A dot counts only inside the last component: "dir.x/name" keeps its dot.
    if (dot != std::string_view::npos && dot >= componentStart) path = path.substr(0, dot);
    while (!path.empty() && IsWhiteSpace(path.back())) path.remove_suffix(1);
    while (!path.empty() && IsWhiteSpace(path.front())) path.remove_prefix(1);
    return std::string(path);
}

std::string FolderProbeOf(std::string_view path, PathStyle style) {
    std::string probe(path);
    // "\\server\share" is probed as "\\server\share\".
    if (style == PathStyle::Windows && probe.starts_with("\\\\") && !probe.ends_with('\\')) {
        probe += '\\';
    }
    return probe;
}

bool IsFolder(std::string_view path, PathStyle style) {
    const std::string probe = FolderProbeOf(path, style);
    if (probe.empty()) return false;
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing.
    return std::filesystem::is_directory(std::filesystem::path(probe), error);
}

std::string SourceParentOf(std::string_view path, PathStyle style) {
    if (path.empty()) return {};
    // "/a/b/" is read as "/a/b" and gives "/a"; "/a" gives "" because its separator is at 0.
    if (path.back() == SeparatorOf(style)) path.remove_suffix(1);
    const auto separator = LastSeparator(path, style);
    if (separator == std::string_view::npos) return {};
    return std::string(path.substr(0, separator));
}

std::string FitTextToWidth(const std::string& text, int width, const TextMeasure& measure) {
    std::string result = text;
    if (measure(result) <= width) return result;
    const std::vector<std::size_t> starts = CharacterStarts(text);
    // n counts characters; each pass keeps k = n/2 from each end, and n drops by one per pass.
    std::size_t n = starts.size() - 1;
    while (measure(result) > width) {
        const std::size_t k = n / 2;
        --n;
        const std::size_t count = starts.size() - 1;
        // For six characters the first try keeps 3 + 3 around "..."; at k = 0 the result is "..."
        // alone, even if that is still too wide.
        result = text.substr(0, starts[k]) + "..." + text.substr(starts[count - k]);
        if (k == 0) break;
    }
    return result;
}

}  // namespace tarnwick
