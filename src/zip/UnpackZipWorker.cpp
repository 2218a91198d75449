#include "zip/UnpackZipWorker.h"

#include <memory>
#include <string>
#include <vector>

#include "jobs/PathRules.h"
#include "zip/CZipArchive.h"
#include "zip/CZipArchiveCallback.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

using ExtractResult = CZipArchive::ExtractResult;

// One text naming every entry the run declined, so that such a run never counts as a success.
std::string DeclinedEntriesText(const std::vector<std::string>& declined) {
    std::string text = "These entries were not unpacked: ";
    for (std::size_t i = 0; i < declined.size(); ++i) {
        if (i > 0) text += ", ";
        text += declined[i];
    }
    return LimitDescription(text);
}

std::string DeclinedEntryText(const CZipArchive& archive, const std::string& name,
                              ExtractResult result) {
    switch (result) {
        case ExtractResult::MethodNotSupported:
            return name + " (compression or encryption method not supported)";
        case ExtractResult::LinkLeavesDestination:
            return name + " (a symbolic link leading outside the destination, to " +
                   archive.RefusedLinkTarget() + ")";
        default:
            return name + " (not a regular file)";
    }
}

// Extracts every file entry. The completion deletes currentOutputPath after a cancel: a cancel
// between entries removes the last file written, as a cancelled job should. Since a target is
// replaced only once its data is complete, the field names a target only when the entry was
// written: a declined entry gives the field back to the last file written, and a failed or
// aborted one leaves nothing to delete, so an older file of the same name is never removed.
void ExtractAll(CZipArchive& archive, std::int64_t count, const std::string& destination,
                JobState& job, std::vector<std::string>& declined) {
    std::string lastWritten;
    for (std::int64_t i = 0; i < count && !job.cancelRequested; ++i) {
        if (archive.IsFolder(i)) continue;
        ExtractResult result;
        try {
            result = archive.ExtractFile(i, destination);
        } catch (...) {
            job.currentOutputPath.clear();
            throw;
        }
        if (result == ExtractResult::Extracted) {
            lastWritten = job.currentOutputPath;
        } else {
            job.currentOutputPath = lastWritten;
            declined.push_back(DeclinedEntryText(archive, archive.EntryName(i), result));
        }
    }
}

// The folder that holds the archive; a bare name lies in the current folder.
std::string DestinationOf(const std::string& archivePath) {
    const std::string folder = FolderOf(archivePath);
    return folder.empty() ? std::string(".") : folder;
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
    archive.SetOutputSettings(output);
    const std::string archivePath = job.sourcePath;
    const std::string destination = DestinationOf(archivePath);

    std::vector<std::string> declined;
    try {
        archive.Open(archivePath);
        const std::int64_t count = archive.GetCount();
        for (std::int64_t i = 0; i < count; ++i) {
            if (job.cancelRequested) {
                callback.reset();
                sink.Post(UWM_JOB_DONE);
                return;
            }
            if (!archive.IsFolder(i)) job.totalBytes += archive.UncompressedSize(i);
        }
        archive.CheckFreeSpace(destination, job.totalBytes);
        archive.SetPassword(job.password);
        ExtractAll(archive, count, destination, job, declined);
        archive.Close();
        if (!declined.empty() && !job.cancelRequested) {
            job.errors.push_back(DeclinedEntriesText(declined));
        }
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
        job.errors.push_back("Unknown error trying to process " + archivePath);
        archive.CloseAfterFailure();
    }

    callback.reset();
    sink.Post(needPassword ? UWM_NEED_PASSWORD : UWM_JOB_DONE);
}

}  // namespace tarnwick
