// The message layer: everything the engines report reaches the job here, on the worker thread.

#include <cstdarg>
#include <cstdio>

#include "rar/UnrarDriver.h"
#include "text/UiText.h"

namespace tarnwick {
namespace {

// Texts longer than this are cut; the longest format with two file names stays well below it.
constexpr std::size_t kFormatBufferSize = 3072;

}  // namespace

void CUnrarDriver::ReportMessage(RarMessage id, ...) {
    if (surveyMode) return;
    m_reported.insert(id);
    const CatalogueEntry& entry = CatalogueEntryOf(id);
    char text[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, id);
    // a translation keeps the format's conversions, in order (tests/app/TranslationTest.cpp)
    const std::string format = UiText("RarMessage", entry.format);
    std::vsnprintf(text, sizeof text, format.c_str(), arguments);
    va_end(arguments);
    switch (entry.action) {
        case MessageAction::Drop:
            break;
        case MessageAction::RecordCorruptArchive:
            AddError(FillPlaceholders(UiText("RarMessage", "Corrupt archive: %1"), {archiveName}));
            break;
        case MessageAction::WrongPassword:
            exitCode = RarExitCode::WrongPassword;
            StopRun(RarExitCode::WrongPassword);
        case MessageAction::RecordWithArchiveName:
            AddError(archiveName + ": " + text);
            break;
        case MessageAction::RecordUnknownOrDamaged:
            AddError(FillPlaceholders(
                UiText("RarMessage", "%1: The archive is either in unknown format or damaged"),
                {archiveName}));
            break;
        case MessageAction::Record:
            AddError(text);
            break;
    }
}

bool CUnrarDriver::Reported(RarMessage id) const {
    return m_reported.contains(id);
}

void CUnrarDriver::AddError(std::string text) {
    job.errors.push_back(std::move(text));
}

void CUnrarDriver::OnPasswordNeeded() {
    exitCode = RarExitCode::PasswordNeeded;
    StopRun(RarExitCode::PasswordNeeded);
}

void CUnrarDriver::OnDataWritten(std::int64_t length) {
    if (job.cancelRequested) {
        if (exitCode == RarExitCode::Success) exitCode = RarExitCode::UserStopped;
        StopRun(RarExitCode::UserStopped);
    }
    job.bytesDone += length;
    sink.ReportProgress();
}

void CUnrarDriver::RecordOutputFile(const std::string& path) {
    if (job.resultPath.empty()) job.resultPath = path;
    job.currentOutputPath = path;
}

void CUnrarDriver::OnVolumeOpened(const std::string& path) {
    if (!surveyMode) archiveName = path;
}

void CUnrarDriver::OnEntryListed(std::int64_t size, bool continued) {
    // each size is bounded by the header reader; the sum saturates rather than overflow
    if (!continued) listedTotal = size > INT64_MAX - listedTotal ? INT64_MAX : listedTotal + size;
}

}  // namespace tarnwick
