#pragma once
// The one table that says which catalogue message stands for each engine outcome, whose name
// fills it, which exit code it sets and whether the run goes on.

#include "host/Engine.h"
#include "rar/RarCatalogue.h"
#include "rar/RarExitCode.h"
#include "unpack/EntrySource.h"

namespace tarnwick {

enum class MessageSubject { None, ArchivePath, VolumePath, EntryName };

struct OutcomeReport {
    EngineOutcome outcome;
    RarMessage message;
    MessageSubject subject;
    RarExitCode exitCode;  // Success: the run's code stays as it is
    // What the run does next: Failed, the entry is lost and the walk goes on; Fatal, the engine
    // cannot go on with this archive.
    Outcome after;
    bool stopsRun = false;  // the run ends at once with the exit code
};

// Every outcome except Ok, EndOfArchive and PasswordNeeded (which the password hook handles).
const OutcomeReport& ReportFor(EngineOutcome outcome);

}  // namespace tarnwick
