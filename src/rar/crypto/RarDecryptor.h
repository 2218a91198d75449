#pragma once
// The decryption layer in front of the RAR engines. Neither engine can decrypt, so an encrypted
// archive is first rewritten as a private plain copy: headers decrypted and their encryption
// records removed, entry data decrypted, sizes and checksums set to what a plain archive holds.
// The engines then read the copy as they read any archive.
//
// A copy, not a decrypting stream: both engines open volume sets by file name and seek inside
// them, and a plain file needs no hook into either engine. The copy goes into a folder the caller
// makes, one only this user can enter; its files are 0600, and the caller removes them after the
// run.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

enum class DecryptOutcome {
    NotEncrypted,   // nothing in the archive is encrypted; nothing was written
    Decrypted,      // plainVolumes hold the plain copy
    NeedsPassword,  // encrypted, and the password is empty
    WrongPassword,  // the password does not open the archive; nothing is left behind
    Failed,         // damaged, unsupported or unwritable; failure says what; nothing left behind
    Cancelled,      // the cancel flag was seen; nothing is left behind
};

// Told how many bytes of the copy were just written; called on the caller's thread.
using CopyProgress = std::function<void(std::int64_t bytes)>;

struct DecryptResult {
    DecryptOutcome outcome = DecryptOutcome::Failed;
    std::vector<std::string> plainVolumes;  // the copy's volumes, same names and order as given
    std::string failure;                    // Failed: a short English reason, no password in it
};

// Rewrites the volume set (all volumes, first first; one path for a single archive) with the
// password (UTF-8) into folder, an existing empty folder only this user can enter, telling
// progress of every block written. RAR 3.x/4.x and RAR 5.0 archives; encrypted entries, encrypted
// headers, solid archives and entries split across volumes. The password is only read, never
// copied, logged or written (the caller wipes its own copy); every key derived from it is wiped
// before returning. NotEncrypted is known only at the end of the set, so call this once the archive
// is known to hold encryption (encrypted headers, or an engine reporting an encrypted entry).
// Entries encrypted by RAR 2.0 or older (made by a version before 2.9) are copied as they are,
// still encrypted: this layer does not read their cipher.
//
// WrongPassword: RAR 5.0 knows it from the check value before any data is written; RAR 3.x has
// no check value and shows it as a failed header checksum (encrypted headers) or a failed data
// checksum of a stored entry. A compressed RAR 3.x entry cannot be checked here: the engine's
// data error on the copy (CRC or decoding) then stands for a wrong password.
//
// A RAR 5.0 entry with keyed checksums ("use MAC") keeps its checksum only when it is stored (it
// is checked here and written in plain); a compressed one loses it in the copy, as the plain
// checksum of packed data is not known without unpacking.
DecryptResult DecryptRarVolumes(const std::vector<std::string>& volumes,
                                const std::string& password, const std::string& folder,
                                const std::atomic<bool>& cancel, const CopyProgress& progress = {});

// Removes the volumes of a Decrypted result.
void RemovePlainCopy(DecryptResult& result);

}  // namespace tarnwick
