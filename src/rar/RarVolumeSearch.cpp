#include "rar/RarVolumeSearch.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <unordered_set>
#include <vector>

#include "rar/RarVolumeNames.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostVolumes = 100000;

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The files of path's folder whose full path starts with prefix, sorted by name so that the
// same folder always gives the same answer.
std::vector<std::string> FilesStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    const fs::path folder = fs::path(prefix).parent_path();
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string path = (folder / it->path().filename()).string();
        if (path.starts_with(prefix) && it->is_regular_file(error)) found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool NeedsNextVolume(const RarArchiveInfo& info) {
    return info.volume &&
           (info.hasNextVolume || (!info.entries.empty() && info.entries.back().continuesInNext));
}

// A self-extracting first volume is followed by .rar volumes.
std::string NextVolumeAfter(const std::string& path, bool newNaming) {
    std::string next = NextVolumeName(path, newNaming);
    const std::size_t dot = next.rfind('.');
    if (newNaming && dot != std::string::npos && next.substr(dot) != ".rar" &&
        next.find('/', dot) == std::string::npos) {
        next.replace(dot, std::string::npos, ".rar");
    }
    return next;
}

bool NewSchemeVolumeName(const std::string& path) {
    static const std::regex pattern(R"(.*\.part[0-9]+(of[0-9]+)?\.rar)", std::regex::icase);
    return std::regex_match(fs::path(path).filename().string(), pattern);
}

bool OldSchemeLaterVolumeName(const std::string& path) {
    static const std::regex pattern(R"(.*\.[r-z][0-9][0-9])", std::regex::icase);
    return std::regex_match(fs::path(path).filename().string(), pattern);
}

// Encrypted headers hide whether a next volume follows (RAR 5.0 hides every volume flag) until
// the set is decrypted; then the names say what the flags would: name.partN.rar, or name.rar
// followed by name.r00, name.r01 ...
void VolumeFlagsFromName(RarArchiveInfo& info, const std::string& path) {
    if (!info.encryptedHeaders) return;
    if (!info.volume) {
        const bool newNaming = NewSchemeVolumeName(path);
        const bool oldLater = !newNaming && OldSchemeLaterVolumeName(path);
        if (!newNaming && !oldLater && !Exists(NextVolumeAfter(path, false))) return;
        info.volume = true;
        info.newNaming = newNaming;
        info.firstVolume = !oldLater && FirstVolumeName(path, newNaming) == path;
    }
    info.hasNextVolume = Exists(NextVolumeAfter(path, info.newNaming));
}

}  // namespace

std::string FirstVolumeOf(const std::string& archive, RarArchiveInfo info,
                          const HeadersReader& headers) {
    VolumeFlagsFromName(info, archive);
    if (!info.IsRar() || !info.volume || info.firstVolume) return archive;

    std::string first = FirstVolumeName(archive, info.newNaming);
    if (!Exists(first)) {
        // a self-extracting first volume has the same name and another extension
        const std::size_t dot = first.rfind('.');
        for (const auto& candidate : FilesStartingWith(first.substr(0, dot) + ".")) {
            const RarArchiveInfo other = headers(candidate);
            if (other.IsRar() && !other.IsLaterVolume()) {
                first = candidate;
                break;
            }
        }
    }
    if (first.find_first_of("*?") == std::string::npos && Exists(first)) return first;

    const std::string prefix = first.substr(0, VolumeNumberStart(first, info.newNaming));
    for (const auto& candidate : FilesStartingWith(prefix)) {
        if (candidate.size() == first.size()) return candidate;
    }
    return first;
}

CollectedVolumes CollectVolumeSet(const std::string& first, const HeadersReader& headers,
                                  const std::atomic<bool>& cancel) {
    CollectedVolumes collected;
    VolumeSet& set = collected.set;
    RarArchiveInfo info = headers(first);
    VolumeFlagsFromName(info, first);
    set.signatureOffset = info.signatureOffset;
    set.volumes.push_back(first);
    // A name without a volume number is its own "next" name: a volume already in the set counts
    // as missing, or the chain would go round until the volume limit.
    std::unordered_set<std::string> taken{first};
    const auto available = [&taken](const std::string& name) {
        return !taken.contains(name) && Exists(name);
    };
    while (NeedsNextVolume(info) && set.volumes.size() < kMostVolumes && !cancel) {
        std::string next = NextVolumeAfter(set.volumes.back(), info.newNaming);
        if (!available(next)) {
            const std::string other = NextVolumeAfter(set.volumes.back(), !info.newNaming);
            if (!available(other)) {
                collected.missing = taken.contains(next) ? other : next;
                break;
            }
            next = other;
        }
        taken.insert(next);
        info = headers(next);
        VolumeFlagsFromName(info, next);
        set.volumes.push_back(std::move(next));
    }
    for (const auto& volume : set.volumes) set.headers.push_back(headers(volume));
    return collected;
}

}  // namespace tarnwick
