/*
 * Computes RAR volume names under either scheme. The new scheme finds the volume number as a run
 * of digits in the file name through VolumeNumberEnd, and FirstVolumeName, VolumeNumberStart and
 * NextVolumeName build on it. The old scheme works on the extension that ExtensionDot finds. Only
 * the part after the last path separator is searched.
 */
#include "rar/RarVolumeNames.h"

#include <cctype>

#include "jobs/PathRules.h"

namespace tarnwick {
namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Index just past the last separator of the host's path style, or 0 for a bare name.
std::size_t NameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of(SeparatorOf(kHostPathStyle));
    return separator == std::string::npos ? 0 : separator + 1;
}

// The '.' that starts the old scheme's extension, or npos.
std::size_t ExtensionDot(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < NameStart(path) ? std::string::npos : dot;
}

}  // namespace

std::size_t VolumeNumberEnd(const std::string& path) {
    // only the file name is numbered: a folder's digits would lead to another folder
    const std::size_t start = NameStart(path);
    std::size_t last = path.size();
    while (last > start && !IsDigit(path[last - 1])) --last;
    if (last == start) return std::string::npos;
    std::size_t before = last - 1;
    while (before > start && IsDigit(path[before])) --before;
    // An earlier run of digits before the extension's '.' wins ("part3of5"), provided the file
    // name has a '.' ahead of it.
    for (std::size_t at = before; at > start && path[at] != '.'; --at) {
        if (IsDigit(path[at])) {
            const std::size_t firstDot = path.find('.', NameStart(path));
            // Trace of a.part3of5.rar: last stops after the 5 and before backs up to the f. The
            // scan then meets the 3 with the first dot ahead of it, so the end is just past the 3.
            // In abc1def2.rar the first dot follows the 1, so the 2 is kept.
            if (firstDot != std::string::npos && firstDot < at) return at + 1;
            break;
        }
    }
    return last;
}

std::string FirstVolumeName(const std::string& path, bool newNaming) {
    if (!newNaming) {
        const std::size_t dot = ExtensionDot(path);
        return (dot == std::string::npos ? path : path.substr(0, dot)) + ".rar";
    }
    const std::size_t end = VolumeNumberEnd(path);
    if (end == std::string::npos) return path;
    std::string name = path;
    // The number's last digit becomes 1 and the digits before it 0. So name.part07.rar gives
    // name.part01.rar, and name.part3of5.rar gives name.part1of5.rar.
    name[end - 1] = '1';
    for (std::size_t at = end - 1; at > 0 && IsDigit(name[at - 1]); --at) name[at - 1] = '0';
    return name;
}

std::size_t VolumeNumberStart(const std::string& firstVolume, bool newNaming) {
    if (!newNaming) {
        const std::size_t dot = ExtensionDot(firstVolume);
        return dot == std::string::npos ? firstVolume.size() : dot;
    }
    std::size_t start = VolumeNumberEnd(firstVolume);
    if (start == std::string::npos) return firstVolume.size();
    while (start > 0 && IsDigit(firstVolume[start - 1])) --start;
    return start;
}

std::string NextVolumeName(const std::string& path, bool newNaming) {
    std::string name = path;
    if (!newNaming) {
        // name.rar -> name.r00; name.r99 -> name.s00
        const std::size_t dot = ExtensionDot(name);
        // A name with no extension, or one not three characters long, gets .r00 appended; a
        // three-character extension without two trailing digits, such as .rar, has its last two
        // characters replaced by 00.
        if (dot == std::string::npos || name.size() - dot != 4) return name + ".r00";
        if (!IsDigit(name[dot + 2]) || !IsDigit(name[dot + 3])) {
            name.replace(dot + 2, 2, "00");
            return name;
        }
        const int number = (name[dot + 2] - '0') * 10 + (name[dot + 3] - '0') + 1;
        if (number == 100) {
            ++name[dot + 1];
            name.replace(dot + 2, 2, "00");
        } else {
            name[dot + 2] = static_cast<char>('0' + number / 10);
            name[dot + 3] = static_cast<char>('0' + number % 10);
        }
        return name;
    }
    const std::size_t end = VolumeNumberEnd(name);
    if (end == std::string::npos) return name;
    std::size_t at = end;
    // Increments with carry, so part09 gives part10; when every digit was 9 all become 0 and a 1
    // is inserted before them.
    while (at > 0 && IsDigit(name[at - 1])) {
        if (name[at - 1] != '9') {
            ++name[at - 1];
            return name;
        }
        name[at - 1] = '0';
        --at;
    }
    name.insert(at, "1");  // part9 -> part10
    return name;
}

}  // namespace tarnwick
