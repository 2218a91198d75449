#pragma once
// The exit code of a RAR run: the RAR tools' published exit values, with their numbers, and two of
// our own that choose the password prompt's message. A value outside this list can still travel
// in a RarExitCode; the driver records it as an unhandled code.

namespace tarnwick {

enum class RarExitCode : int {
    Success = 0,            // nothing went wrong
    Warning = 1,            // a non-fatal error, such as an archive that ends early
    FatalError = 2,         // a read failure, a next volume that is no RAR archive, a stuck library
    CrcError = 3,           // extracted data or a header failed its checksum
    LockedArchive = 4,      // the archive may not be changed (never from extraction)
    WriteError = 5,         // an output file could not be written, or its name is not allowed
    OpenError = 6,          // the archive or a volume could not be opened or read from its start
    UserError = 7,          // a wrong switch (never here: we pass no switches)
    OutOfMemory = 8,        // an allocation failed
    CreateError = 9,        // a file or folder could not be created
    NoFilesExtracted = 10,  // the run ended without extracting any file
    PasswordNeeded = 11,    // a password is needed and none was given
    WrongPassword = 12,     // the password does not open the archive
    UserStopped = 255,      // the user cancelled
};

// The value a stopped run unwinds with, up to the driver's Run.
struct RarExit {
    RarExitCode code;
};
[[noreturn]] inline void StopRun(RarExitCode code) {
    throw RarExit{code};
}

}  // namespace tarnwick
