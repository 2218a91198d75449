#include "rar/RarRunEvents.h"

#include "rar/UnrarDriver.h"

namespace tarnwick {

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
    m_endedByOutput = m_endedByOutput || fatal;
    m_anyRefused = true;
    switch (failure.step) {
        case OutputStep::UnsafeName:
            m_driver.ReportMessage(RarMessage::InvalidFileName, entry.name.c_str());
            m_driver.RecordExitCode(RarExitCode::WriteError);
            return;
        case OutputStep::NoSpace:
            m_driver.AddError(failure.Text());
            m_driver.RecordExitCode(RarExitCode::WriteError);
            return;
        case OutputStep::WriteFile:
            m_driver.ReportMessage(RarMessage::WriteError, failure.path.c_str());
            m_driver.RecordExitCode(RarExitCode::WriteError);
            return;
        case OutputStep::OpenFolder:
            m_driver.ReportMessage(RarMessage::CannotCreateFolder, failure.path.c_str());
            break;
        case OutputStep::CreateFile:
        case OutputStep::LinkOutside:
        case OutputStep::LinkSource:
            m_driver.ReportMessage(entry.kind == EntryKind::Folder ? RarMessage::CannotCreateFolder
                                                                   : RarMessage::CannotCreate,
                                   failure.path.c_str());
            break;
    }
    m_driver.RecordExitCode(RarExitCode::CreateError);
}

}  // namespace tarnwick
