#include "rar/EngineOutcomeMessages.h"

#include <array>
#include <stdexcept>

namespace tarnwick {
namespace {

using enum EngineOutcome;
using enum MessageSubject;

// A damaged stream fails the entry's checksum, as it does in the RAR tools; an unsupported
// method leaves an archive we cannot process ("Bad archive"). An engine that crashed, outgrew its
// memory limit, broke the protocol or was killed as stuck ends the walk with its own text: what
// was written stays, and since the archive may well be intact, the run never calls it damaged.
constexpr std::array kReports = {
    OutcomeReport{CannotOpen, RarMessage::CannotOpen, VolumePath, RarExitCode::OpenError,
                  Outcome::Fatal},
    OutcomeReport{WrongFormat, RarMessage::NotRarArchive, VolumePath, RarExitCode::Success,
                  Outcome::Fatal},
    OutcomeReport{ArchiveHeaderCorrupt, RarMessage::ArchiveHeaderCorrupt, None,
                  RarExitCode::CrcError, Outcome::Fatal},
    OutcomeReport{EntryHeaderCorrupt, RarMessage::FileHeaderCorrupt, EntryName,
                  RarExitCode::CrcError, Outcome::Fatal},
    OutcomeReport{ChecksumFailed, RarMessage::CrcFailed, EntryName, RarExitCode::CrcError,
                  Outcome::Failed},
    OutcomeReport{DataCorrupt, RarMessage::CrcFailed, EntryName, RarExitCode::CrcError,
                  Outcome::Failed},
    OutcomeReport{UnexpectedEnd, RarMessage::UnexpectedEnd, None, RarExitCode::Warning,
                  Outcome::Fatal},
    OutcomeReport{Unsupported, RarMessage::BadArchive, VolumePath, RarExitCode::FatalError,
                  Outcome::Fatal},
    OutcomeReport{OutOfMemory, RarMessage::NotEnoughMemory, None, RarExitCode::OutOfMemory,
                  Outcome::Fatal, true},
    OutcomeReport{ReadFailed, RarMessage::ReadError, VolumePath, RarExitCode::FatalError,
                  Outcome::Fatal, true},
    // the damaged volume is named, not the entry: that volume is the file to fetch again
    OutcomeReport{VolumeCutShort, RarMessage::CorruptArchive, VolumePath, RarExitCode::Warning,
                  Outcome::Failed},
    OutcomeReport{DataPastDeclaredSize, RarMessage::MoreDataThanDeclared, EntryName,
                  RarExitCode::CrcError, Outcome::Failed},
    OutcomeReport{Stalled, RarMessage::NotReadToEnd, VolumePath, RarExitCode::FatalError,
                  Outcome::Fatal},
    OutcomeReport{EngineLost, RarMessage::NotReadToEnd, VolumePath, RarExitCode::FatalError,
                  Outcome::Fatal},
};

}  // namespace

const OutcomeReport& ReportFor(EngineOutcome outcome) {
    for (const auto& report : kReports) {
        if (report.outcome == outcome) return report;
    }
    throw std::logic_error("engine outcome without a message");
}

}  // namespace tarnwick
