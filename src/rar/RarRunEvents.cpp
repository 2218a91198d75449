/*
 * Turns what the unpack run reports into driver calls. Progress feeds OnDataWritten, and a cancel
 * raised there becomes a false return. Each output refusal is matched to a catalogue message and
 * an exit code. Refused keeps three flags that the driver reads afterwards. Once a disk-wide
 * failure has ended the run, every later refusal is ignored.
 */
#include "rar/RarRunEvents.h"

#include <cerrno>

#include "output/ShownName.h"
#include "rar/UnrarDriver.h"

namespace tarnwick {
namespace {

// The path followed by what the output layer knows of the cause: "/home/u/a.txt: a folder is in
// the way".
std::string PathWithCause(const OutputFailure& failure) {
    return ShownName(failure.path) + ": " + ShownName(failure.Reason());
}

}  // namespace

bool RarRunEvents::Progress(std::int64_t bytes) {
    try {
        m_driver.OnDataWritten(bytes);
        return true;
    } catch (const RarExit&) {
        return false;
    }
}

void RarRunEvents::Written(const std::string& path) {
    m_driver.RecordOutputFile(path);
}

void RarRunEvents::Refused(const OutputFailure& failure, const SourceEntry& entry, bool fatal) {
    if (m_diskFailed) return;
    m_endedByOutput = m_endedByOutput || fatal;
    // A full disk (NoSpace) is never counted as a disk-wide failure, so refusals that arrive after
    // it are still reported.
    m_diskFailed = fatal && failure.DiskWide() && failure.step != OutputStep::NoSpace;
    m_anyRefused = true;
    const std::string withCause = PathWithCause(failure);
    switch (failure.step) {
        case OutputStep::UnsafeName:
        case OutputStep::EmptyName:
            m_driver.ReportMessage(RarMessage::InvalidFileName, ShownName(entry.name).c_str());
            m_driver.RecordExitCode(RarExitCode::WriteError);
            return;
        case OutputStep::NoSpace:
            m_driver.AddError(failure.Text());
            m_driver.RecordExitCode(RarExitCode::WriteError);
            return;
        case OutputStep::Oversized:
            m_driver.AddError(failure.Text());
            m_driver.RecordExitCode(RarExitCode::CrcError);
            return;
        default:
            break;
    }
    // Lack of space or quota is reported as a full disk, whatever the step, unless one of the
    // steps matched above already returned.
    if (failure.error == ENOSPC || failure.error == EDQUOT) {
        m_driver.ReportMessage(RarMessage::NotEnoughDiskSpace, ShownName(failure.path).c_str());
        m_driver.RecordExitCode(RarExitCode::WriteError);
        return;
    }
    switch (failure.step) {
        case OutputStep::WriteFile:
            m_driver.ReportMessage(RarMessage::WriteError, withCause.c_str());
            m_driver.RecordExitCode(RarExitCode::WriteError);
            return;
        case OutputStep::OpenFolder:
            m_driver.ReportMessage(RarMessage::CannotCreateFolder, withCause.c_str());
            break;
        default:
            m_driver.ReportMessage(entry.kind == EntryKind::Folder ? RarMessage::CannotCreateFolder
                                                                   : RarMessage::CannotCreate,
                                   withCause.c_str());
            break;
    }
    // Only OpenFolder and the default case reach this line; WriteFile and the earlier cases return
    // with their own codes.
    m_driver.RecordExitCode(RarExitCode::CreateError);
}

}  // namespace tarnwick
