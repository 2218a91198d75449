/*
 * Packs the source into an archive named from its path, turning any failure into a line of
 * job.errors so every path out posts UWM_JOB_DONE.
 */
#include "zip/CreateZipWorker.h"

#include <memory>
#include <string>

#include "jobs/PathRules.h"
#include "text/UiText.h"
#include "zip/CZipArchive.h"
#include "zip/CZipArchiveCallback.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr int kStore = 0;
// Any level but 0 means Deflate at the levels given to Create().
constexpr int kDefaultLevel = -1;

// A folder's archive lies beside it: "photos" gives "photos.zip". A file's replaces its
// extension: "report.txt" gives "report.zip", "README" gives "README.zip".
std::string ArchivePathFor(std::string source) {
    while (source.size() > 1 && source.back() == '/') source.pop_back();
    // Trailing slashes are dropped first, but a lone "/" is kept: "photos/" gives "photos.zip".
    return (IsFolder(source) ? source : WithoutExtension(source)) + ".zip";
}

}  // namespace

void CreateZipWorker(JobState& job, JobSink& sink) {
    if (job.sourcePath.empty()) {
        sink.Post(UWM_JOB_DONE);
        return;
    }
    CZipArchive archive;
    auto callback = std::make_unique<CZipArchiveCallback>(job, sink);
    archive.SetCallback(callback.get());
    const std::string source = job.sourcePath;
    const std::string zipPath = ArchivePathFor(source);
    job.zipPath = zipPath;

    const std::string failurePrefix =
        UiText("ZipWorker", "Error trying to create Zip file.") + "\r\n";
    try {
        archive.Create(zipPath);
        // The password is set before anything is added, so every file added gets it.
        if (!job.password.empty()) archive.SetPassword(job.password);
        // Names start below the source's parent folder, so they begin with the source's own name.
        archive.SetRootPath(job.sourceParentPath);
        if (IsFolder(source)) {
            // The folder itself comes first, as its own entry holding no data.
            archive.AddNewFile(source, kStore);
            archive.AddNewFiles(source, kDefaultLevel);
        } else {
            archive.AddNewFile(source, kDefaultLevel);
        }
        archive.Close();
        job.notices = archive.Report().Lines();
    } catch (const CZipException& e) {
        job.errors.push_back(failurePrefix + e.GetErrorMessage());
        archive.CloseAfterFailure();
    } catch (const CFileException& e) {
        job.errors.push_back(failurePrefix + e.GetErrorMessage());
        archive.CloseAfterFailure();
    } catch (...) {
        job.errors.push_back(
            FillPlaceholders(UiText("ZipWorker", "Unknown error trying to create %1"), {zipPath}));
        archive.CloseAfterFailure();
    }

    // The callback goes before UWM_JOB_DONE, so it no longer holds the job and sink once the job
    // is reported done.
    callback.reset();
    sink.Post(UWM_JOB_DONE);
}

}  // namespace tarnwick
