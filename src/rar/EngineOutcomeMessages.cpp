#include "rar/EngineOutcomeMessages.h"

#include <array>
#include <stdexcept>

namespace tarnwick {
namespace {

using enum EngineOutcome;
using enum MessageSubject;
using enum AfterOutcome;

// A damaged stream fails the entry's checksum, as it does in the RAR tools; an unsupported
// method or a library that stops answering leaves an archive we cannot process ("Bad archive").
// An engine that crashed, outgrew its memory limit or was killed as stuck ends the walk: what
// was written stays, and a run that wrote nothing closes with "unknown format or damaged".
constexpr std::array kReports = {
    OutcomeReport{CannotOpen, RarMessage::CannotOpen, VolumePath, 6, EndWalk},
    OutcomeReport{NotRar, RarMessage::NotRarArchive, VolumePath, 0, EndWalk},
    OutcomeReport{ArchiveHeaderCorrupt, RarMessage::ArchiveHeaderCorrupt, None, 3, EndWalk},
    OutcomeReport{EntryHeaderCorrupt, RarMessage::FileHeaderCorrupt, EntryName, 3, EndWalk},
    OutcomeReport{ChecksumFailed, RarMessage::CrcFailed, EntryName, 3, NextEntry},
    OutcomeReport{DataCorrupt, RarMessage::CrcFailed, EntryName, 3, NextEntry},
    OutcomeReport{UnexpectedEnd, RarMessage::UnexpectedEnd, None, 1, EndWalk},
    OutcomeReport{Unsupported, RarMessage::BadArchive, VolumePath, 2, EndWalk},
    OutcomeReport{OutOfMemory, RarMessage::NotEnoughMemory, None, 8, StopRun},
    OutcomeReport{ReadFailed, RarMessage::ReadError, VolumePath, 2, StopRun},
    OutcomeReport{Stalled, RarMessage::BadArchive, VolumePath, 2, EndWalk},
    OutcomeReport{EngineLost, RarMessage::BadArchive, VolumePath, 2, EndWalk},
};

}  // namespace

const OutcomeReport& ReportFor(EngineOutcome outcome) {
    for (const auto& report : kReports) {
        if (report.outcome == outcome) return report;
    }
    throw std::logic_error("engine outcome without a message");
}

}  // namespace tarnwick
