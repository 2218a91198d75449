#include "zip/UnpackZipWorker.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jobs/PathRules.h"
#include "output/ShownName.h"
#include "text/UiText.h"
#include "unpack/SetAsideNotice.h"
#include "unpack/StoppedNotice.h"
#include "unpack/UnpackRun.h"
#include "zip/CZipArchive.h"
#include "zip/CZipArchiveCallback.h"
#include "zip/ZipEntrySource.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

std::string DeclinedText(const ZipEntrySource::DeclinedEntry& entry) {
    switch (entry.why) {
        case ZipEntrySource::Declined::MethodNotSupported:
            return FillPlaceholders(
                UiText("ZipWorker", "%1 (compression or encryption method not supported)"),
                {ShownName(entry.name)});
        case ZipEntrySource::Declined::NotARegularFile:
            break;
    }
    return FillPlaceholders(UiText("ZipWorker", "%1 (not a regular file)"),
                            {ShownName(entry.name)});
}

// The text of the first entry the output refused: the library's text for a name that names
// nothing, else the file error naming the path.
std::string FirstRefusalText(const OutputFailure& failure, const SourceEntry& entry) {
    if (failure.step == OutputStep::EmptyName || failure.step == OutputStep::UnsafeName) {
        return CZipException(CZipException::platformNotSupported, entry.name).GetErrorMessage();
    }
    return CFileException(failure.Action(), ShownName(failure.path), ShownName(failure.Reason()))
        .GetErrorMessage();
}

// The text of a failure of the disk as a whole, which ends the run.
std::string DiskFailureText(const OutputFailure& failure, const SourceEntry& entry) {
    if (failure.error == ENOSPC || failure.error == EDQUOT) {
        return FillPlaceholders(UiText("Output", "Not enough disk space for %1."),
                                {ShownName(failure.path)});
    }
    return FirstRefusalText(failure, entry);
}

// What the run tells a ZIP job, in the job's fields and the ZIP texts. The first failure the
// output reports is the run's error, as a library failure would be; every other entry the run
// passed over is named in one more text, so that such a run never counts as a success. A disk
// that fails as a whole ends the texts with its failure and how many entries are not there;
// what the writing threads still had in hand then is among those, not named one by one.
class ZipRunEvents final : public UnpackEvents {
public:
    // `entries`: the archive's entries other than folders.
    ZipRunEvents(JobState& job, CZipArchiveCallback& callback, std::int64_t entries)
        : m_job(job), m_callback(callback), m_entries(entries) {}

    bool Progress(std::int64_t bytes) override { return m_callback.Callback(bytes); }

    void Written(const std::string& path) override {
        if (m_job.resultPath.empty()) m_job.resultPath = path;
        m_job.currentOutputPath = path;
    }

    void Refused(const OutputFailure& failure, const SourceEntry& entry, bool fatal) override {
        if (!m_diskFailure.empty()) return;
        // the free-space check before the first entry says all there is to say
        if (fatal && failure.DiskWide() && failure.step != OutputStep::NoSpace) {
            m_diskFailure = DiskFailureText(failure, entry);
            return;
        }
        const bool linkRefused =
            failure.step == OutputStep::LinkOutside || failure.step == OutputStep::LinkSource;
        if (!linkRefused && m_error.empty()) {
            m_error = FirstRefusalText(failure, entry);
            return;
        }
        m_passedOver.push_back(ShownName(entry.name) + " (" + ShownName(failure.Reason()) + ")");
    }

    // Appends the run's texts to the job's errors. Without a refusal of the output, the first
    // damaged entry's text is the run's error.
    void Report(const ZipEntrySource& source, int entriesWritten) {
        ReportEntries(source);
        if (m_diskFailure.empty()) return;
        m_job.errors.push_back(m_diskFailure);
        m_job.errors.push_back(StoppedNotice(m_entries - entriesWritten));
    }

private:
    void ReportEntries(const ZipEntrySource& source) {
        auto damaged = source.DamagedEntries().begin();
        const auto damagedEnd = source.DamagedEntries().end();
        if (m_error.empty() && damaged != damagedEnd) {
            m_error = LimitDescription(NamingEntry(damaged->text, damaged->name));
            ++damaged;
        }
        if (!m_error.empty()) m_job.errors.push_back(m_error);
        std::vector<std::string> names;
        for (const auto& entry : source.DeclinedEntries()) names.push_back(DeclinedText(entry));
        names.insert(names.end(), m_passedOver.begin(), m_passedOver.end());
        for (; damaged != damagedEnd; ++damaged) {
            names.push_back(ShownName(damaged->name) + " (" + damaged->text + ")");
        }
        if (names.empty()) return;
        std::string text = UiText("ZipWorker", "These entries were not unpacked: ");
        for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
        m_job.errors.push_back(LimitDescription(text));
    }

    JobState& m_job;
    CZipArchiveCallback& m_callback;
    std::int64_t m_entries;
    std::string m_diskFailure;
    std::string m_error;
    std::vector<std::string> m_passedOver;
};

struct SizeTotal {
    std::int64_t bytes = 0;
    std::int64_t entries = 0;  // other than folders
};

// The uncompressed size of every entry that is not a folder, and how many there are; nothing
// when cancelled meanwhile. The sum stops at the largest value rather than wrap, so that the
// free-space check refuses sizes no disk holds instead of trusting a negative total.
std::optional<SizeTotal> SizePass(const CZipArchive& archive, const JobState& job) {
    SizeTotal total;
    for (std::int64_t i = 0, count = archive.GetCount(); i < count; ++i) {
        if (job.cancelRequested) return std::nullopt;
        if (archive.IsFolder(i)) continue;
        const std::int64_t size = archive.UncompressedSize(i);
        total.bytes = size > INT64_MAX - total.bytes ? INT64_MAX : total.bytes + size;
        ++total.entries;
    }
    return total;
}

}  // namespace

void UnpackZipWorker(JobState& job, JobSink& sink) {
    UnpackZipWorkerWithOutput(job, sink, {});
}

void UnpackZipWorkerWithOutput(JobState& job, JobSink& sink, const OutputSettings& output) {
    if (job.sourcePath.empty()) {
        sink.Post(UWM_JOB_DONE);
        return;
    }
    bool needPassword = false;
    job.totalBytes = 0;
    job.bytesDone = 0;

    CZipArchive archive;
    auto callback = std::make_unique<CZipArchiveCallback>(job, sink);
    archive.SetCallback(callback.get());
    const std::string archivePath = job.sourcePath;
    const std::string destination = FolderOf(archivePath);

    try {
        archive.Open(archivePath);
        const auto total = SizePass(archive, job);
        if (!total) {
            callback.reset();
            sink.Post(UWM_JOB_DONE);
            return;
        }
        job.totalBytes = total->bytes;
        ZipEntrySource source(archive, job.cancelRequested);
        ZipRunEvents events(job, *callback, total->entries);
        const UnpackResult result = Unpack(
            source, {destination, job.password, job.cancelRequested, events, output, total->bytes});
        if (std::string line = SetAsideNotice(result.setAside, destination); !line.empty()) {
            job.notices.push_back(std::move(line));
        }
        if (!result.cancelled) events.Report(source, result.entriesWritten);
        // a read the cancel broke off (a wait on the engine host) is no failure of the archive
        if (source.Failure() && !result.cancelled) std::rethrow_exception(source.Failure());
        archive.Close();
    } catch (const CZipException& e) {
        if (e.Cause() == CZipException::badPassword) {
            needPassword = true;
        } else {
            job.errors.push_back(e.GetErrorMessage());
        }
        archive.CloseAfterFailure();
    } catch (const CFileException& e) {
        job.errors.push_back(e.GetErrorMessage());
        archive.CloseAfterFailure();
    } catch (...) {
        job.errors.push_back(FillPlaceholders(
            UiText("ZipWorker", "Unknown error trying to process %1"), {archivePath}));
        archive.CloseAfterFailure();
    }

    callback.reset();
    sink.Post(needPassword ? UWM_NEED_PASSWORD : UWM_JOB_DONE);
}

}  // namespace tarnwick
