#include "rar/EngineOutcomeMessages.h"

#include <array>
#include <stdexcept>

namespace tarnwick {
namespace {

using enum EngineOutcome;
using enum MessageSubject;
using enum AfterOutcome;

// A damaged stream fails the entry's checksum, as it does in the RAR tools; an unsupported
// method leaves an archive we cannot process ("Bad archive"). An engine that crashed, outgrew its
// memory limit, broke the protocol or was killed as stuck ends the walk with its own text: what
// was written stays, and since the archive may well be intact, the run never calls it damaged.
constexpr std::array kReports = {
    OutcomeReport{CannotOpen, RarMessage::CannotOpen, VolumePath, RarExitCode::OpenError, EndWalk},
    OutcomeReport{WrongFormat, RarMessage::NotRarArchive, VolumePath, RarExitCode::Success,
                  EndWalk},
    OutcomeReport{ArchiveHeaderCorrupt, RarMessage::ArchiveHeaderCorrupt, None,
                  RarExitCode::CrcError, EndWalk},
    OutcomeReport{EntryHeaderCorrupt, RarMessage::FileHeaderCorrupt, EntryName,
                  RarExitCode::CrcError, EndWalk},
    OutcomeReport{ChecksumFailed, RarMessage::CrcFailed, EntryName, RarExitCode::CrcError,
                  NextEntry},
    OutcomeReport{DataCorrupt, RarMessage::CrcFailed, EntryName, RarExitCode::CrcError, NextEntry},
    OutcomeReport{UnexpectedEnd, RarMessage::UnexpectedEnd, None, RarExitCode::Warning, EndWalk},
    OutcomeReport{Unsupported, RarMessage::BadArchive, VolumePath, RarExitCode::FatalError,
                  EndWalk},
    OutcomeReport{OutOfMemory, RarMessage::NotEnoughMemory, None, RarExitCode::OutOfMemory,
                  StopRun},
    OutcomeReport{ReadFailed, RarMessage::ReadError, VolumePath, RarExitCode::FatalError, StopRun},
    // the damaged volume is named, not the entry: that volume is the file to fetch again
    OutcomeReport{VolumeCutShort, RarMessage::CorruptArchive, VolumePath, RarExitCode::Warning,
                  NextEntry},
    OutcomeReport{DataPastDeclaredSize, RarMessage::MoreDataThanDeclared, EntryName,
                  RarExitCode::CrcError, NextEntry},
    OutcomeReport{Stalled, RarMessage::NotReadToEnd, VolumePath, RarExitCode::FatalError, EndWalk},
    OutcomeReport{EngineLost, RarMessage::NotReadToEnd, VolumePath, RarExitCode::FatalError,
                  EndWalk},
};

}  // namespace

const OutcomeReport& ReportFor(EngineOutcome outcome) {
    for (const auto& report : kReports) {
        if (report.outcome == outcome) return report;
    }
    throw std::logic_error("engine outcome without a message");
}

}  // namespace tarnwick
