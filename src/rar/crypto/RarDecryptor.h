#pragma once
// The decryption layer in front of the RAR engines. Neither engine can decrypt, so an encrypted
// archive is read as the plain archive it holds (DecryptedVolumes.h): headers decrypted and their
// encryption records removed, entry data decrypted, sizes and checksums set to what a plain
// archive holds. The engines then read it as they read any archive. Nothing is written to disk:
// the plain bytes are made on request from the encrypted volumes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/Engine.h"

namespace tarnwick {

enum class DecryptOutcome {
    NotEncrypted,   // nothing in the archive is encrypted; nothing was written
    Decrypted,      // plain reads the archive in plain
    NeedsPassword,  // encrypted, and the password is empty
    WrongPassword,  // the password does not open the archive
    Failed,         // damaged or unsupported; failure says what
    Cancelled,      // the cancel flag was seen
};

// Told how many bytes of the archive were just read to lay out its plain form; called on the
// caller's thread.
using CopyProgress = std::function<void(std::int64_t bytes)>;

struct DecryptResult {
    DecryptOutcome outcome = DecryptOutcome::Failed;
    // The plain archive: its volumes in the order given, read with the volumes' own names.
    std::shared_ptr<SourceBytes> plain;
    std::string failure;  // Failed: a short English reason, no password in it
};

// Lays out the volume set (all volumes, first first; one path for a single archive) in plain
// with the password (UTF-8), reading every volume once and telling progress of what it read.
// RAR 3.x/4.x and RAR 5.0 archives; encrypted entries, encrypted headers, solid archives and
// entries split across volumes. The password is only read, never copied, logged or written (the
// caller wipes its own copy); the keys derived from it are wiped before returning, but for the
// entries' keys the plain archive holds until it goes. NotEncrypted is known only at the end of
// the set, so call this once the archive is known to hold encryption (encrypted headers, or an
// engine reporting an encrypted entry). Entries encrypted by RAR 2.0 or older (made by a version
// before 2.9) pass as they are, still encrypted: this layer does not read their cipher.
//
// WrongPassword: RAR 5.0 knows it from the check value before any data is read; RAR 3.x has
// no check value and shows it as a failed header checksum (encrypted headers) or a failed data
// checksum of a stored entry. A compressed RAR 3.x entry cannot be checked here: the engine's
// data error on the plain archive (CRC or decoding) then stands for a wrong password.
//
// A RAR 5.0 entry with keyed checksums ("use MAC") keeps its checksum only when it is stored (it
// is checked here and written in plain); a compressed one loses it in the plain archive, as the
// plain checksum of packed data is not known without unpacking.
DecryptResult DecryptRarVolumes(const std::vector<std::string>& volumes,
                                const std::string& password, const std::atomic<bool>& cancel,
                                const CopyProgress& progress = {});

}  // namespace tarnwick
