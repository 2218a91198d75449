#include "rar/UnrarDriver.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <regex>
#include <unordered_set>
#include <vector>

#include "host/FileSourceBytes.h"
#include "jobs/PathRules.h"
#include "rar/RarVolumeNames.h"
#include "text/UiText.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostVolumes = 100000;

std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
    return b > INT64_MAX - a ? INT64_MAX : a + b;
}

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

// A code of the list in RarExitCode.h rather than a value some engine made up.
bool IsNamedExitCode(RarExitCode code) {
    const int value = static_cast<int>(code);
    return (value >= static_cast<int>(RarExitCode::Success) &&
            value <= static_cast<int>(RarExitCode::WrongPassword)) ||
           code == RarExitCode::UserStopped;
}

}  // namespace

CUnrarDriver::CUnrarDriver(JobState& job, JobSink& sink, DriverSettings settings)
    : job(job), sink(sink), m_settings(settings) {}

void CUnrarDriver::RecordExitCode(RarExitCode code) {
    switch (code) {
        case RarExitCode::Warning:
        case RarExitCode::UserStopped:
            if (exitCode == RarExitCode::Success) exitCode = code;
            break;
        case RarExitCode::FatalError:
            if (exitCode == RarExitCode::Success || exitCode == RarExitCode::Warning) {
                exitCode = code;
            }
            break;
        default:
            exitCode = code;
    }
}

void CUnrarDriver::AcceptStop(RarExitCode code) {
    if (code == RarExitCode::OutOfMemory) {
        RecordExitCode(code);
        ReportMessage(RarMessage::NotEnoughMemory);
    } else if (IsNamedExitCode(code)) {
        RecordExitCode(code);
    } else {
        RecordExitCode(code);
        AddError(UiText("RarMessage", "Unhandled unrar exit code"));
    }
}

void CUnrarDriver::AcceptFailure() {
    RecordExitCode(RarExitCode::FatalError);
    AddError(UiText("RarMessage", "Unknown error"));
}

RarExitCode CUnrarDriver::Run(std::string archive, std::string destination, std::string password) {
    job.resultPath.clear();
    // "C:" and "\\server\share" get their separator; other folders stay as they are
    if constexpr (kHostPathStyle == PathStyle::Windows) {
        if (destination.size() == 2 && destination[1] == ':') destination += '\\';
        if (destination.starts_with("\\\\") && !destination.ends_with('\\')) destination += '\\';
    }
    this->destination = destination;
    m_password = password;
    WipePassword(password);

    archive = FindFirstVolume(archive);
    job.totalBytes = SurveyTotal(archive);
    surveyMode = false;
    archiveName = archive;
    try {
        Extract(archive);
    } catch (const RarExit& stop) {
        AcceptStop(stop.code);
    } catch (const std::bad_alloc&) {
        ReportMessage(RarMessage::NotEnoughMemory);
        exitCode = RarExitCode::OutOfMemory;
    } catch (...) {
        AcceptFailure();
    }
    WipePassword(m_password);
    return exitCode;
}

std::string CUnrarDriver::FindFirstVolume(const std::string& archive) {
    std::string result = archive;
    try {
        RarArchiveInfo info = HeadersOf(archive);
        if (!info.opened) return result;  // the extraction says so, with the cause
        if (info.encryptedHeaders && m_password.empty()) OnPasswordNeeded();
        VolumeFlagsFromName(info, archive);
        if (!info.IsRar() || !info.volume || info.firstVolume) return result;

        std::string first = FirstVolumeName(archive, info.newNaming);
        if (!Exists(first)) {
            // a self-extracting first volume has the same name and another extension
            const std::size_t dot = first.rfind('.');
            for (const auto& candidate : FilesStartingWith(first.substr(0, dot) + ".")) {
                const RarArchiveInfo other = HeadersOf(candidate);
                if (other.IsRar() && !other.IsLaterVolume()) {
                    first = candidate;
                    break;
                }
            }
        }
        result = first;
        if (first.find_first_of("*?") == std::string::npos && Exists(first)) return result;

        const std::string prefix = first.substr(0, VolumeNumberStart(first, info.newNaming));
        for (const auto& candidate : FilesStartingWith(prefix)) {
            if (candidate.size() == first.size()) {
                result = candidate;
                break;
            }
        }
    } catch (...) {
        // a stop ends the check silently; exitCode keeps what the hook set
    }
    return result;
}

std::int64_t CUnrarDriver::SurveyTotal(const std::string& archive) {
    listedTotal = 0;
    listedEntries = 0;
    surveyMode = true;
    try {
        for (const auto& volume : CollectVolumes(archive, false).volumes) {
            if (job.cancelRequested) break;
            const RarArchiveInfo info = HeadersOf(volume);
            if (info.encryptedHeaders && m_password.empty()) OnPasswordNeeded();
            for (const auto& entry : info.entries) {
                if (job.cancelRequested) break;
                OnEntryListed(entry.unpackedSize, entry.continuedFromPrevious);
                if (!entry.folder && !entry.continuedFromPrevious) ++listedEntries;
            }
        }
    } catch (const RarExit& stop) {
        AcceptStop(stop.code);
    } catch (const std::bad_alloc&) {
        exitCode = RarExitCode::OutOfMemory;
        ReportMessage(RarMessage::NotEnoughMemory);
    } catch (...) {
        AcceptFailure();
    }
    return listedTotal;
}

VolumeSet CUnrarDriver::CollectVolumes(const std::string& first, bool reportMissing) {
    VolumeSet set;
    RarArchiveInfo info = HeadersOf(first);
    VolumeFlagsFromName(info, first);
    set.signatureOffset = info.signatureOffset;
    set.volumes.push_back(first);
    // A name without a volume number is its own "next" name: a volume already in the set counts
    // as missing, or the chain would go round until the volume limit.
    std::unordered_set<std::string> taken{first};
    const auto available = [&taken](const std::string& name) {
        return !taken.contains(name) && Exists(name);
    };
    while (NeedsNextVolume(info) && set.volumes.size() < kMostVolumes && !job.cancelRequested) {
        std::string next = NextVolumeAfter(set.volumes.back(), info.newNaming);
        if (!available(next)) {
            const std::string other = NextVolumeAfter(set.volumes.back(), !info.newNaming);
            if (!available(other)) {
                const std::string& missing = taken.contains(next) ? other : next;
                if (reportMissing) ReportMessage(RarMessage::CannotFindVolume, missing.c_str());
                break;
            }
            next = other;
        }
        taken.insert(next);
        info = HeadersOf(next);
        VolumeFlagsFromName(info, next);
        set.volumes.push_back(std::move(next));
    }
    for (const auto& volume : set.volumes) set.headers.push_back(HeadersOf(volume));
    return set;
}

RarArchiveInfo CUnrarDriver::HeadersOf(const std::string& path) {
    if (const auto known = m_headers.find(path); known != m_headers.end()) return known->second;
    RarArchiveInfo info = ReadRarArchive(path, &job.cancelRequested);
    if (!job.cancelRequested) m_headers.emplace(path, info);
    return info;
}

VolumeSet CUnrarDriver::CollectVolumes(const std::string& first) {
    return CollectVolumes(first, true);
}

void CUnrarDriver::Report(RarMessage id, const std::string& subject) {
    ReportMessage(id, subject.c_str());
}

void CUnrarDriver::ReportVersionNeeded(int major, int minor) {
    ReportMessage(RarMessage::NeedNewerRar, major, minor);
}

void CUnrarDriver::AddToTotal(std::int64_t bytes) {
    job.totalBytes = SaturatingSum(job.totalBytes, bytes);
}

void CUnrarDriver::Advance(std::int64_t bytes) {
    job.bytesDone += bytes;
    sink.ReportProgress();
}

}  // namespace tarnwick
