/*
 * Adds handled bytes to the job's progress unless cancellation was asked, and keeps the first
 * item's disk path as the job's result.
 */
#include "zip/CZipArchiveCallback.h"

namespace tarnwick {

bool CZipArchiveCallback::Callback(std::int64_t bytes) {
    if (m_job.cancelRequested) return false;
    m_job.bytesDone += bytes;
    m_sink.ReportProgress();
    return true;
}

void CZipArchiveCallback::Init(const std::string& /*nameInArchive*/,
                               const std::string& pathOnDisk) {
    if (m_job.resultPath.empty()) m_job.resultPath = pathOnDisk;
    m_job.currentOutputPath = pathOnDisk;
}

}  // namespace tarnwick
