#pragma once
// The walk of one extraction run: every entry the engine hands out is written under the driver's
// destination through the output layer, with every hook of the message layer live.

#include <set>
#include <string>

#include "rar/RarEngine.h"

namespace tarnwick {

class CUnrarDriver;
class JoinedVolumes;

// encryptedNames: the entries our header reader saw marked encrypted; oldEncryptedNames: those
// among them with a cipher older than RAR 2.9's, which are reported and passed over. joined: the
// volume set the engine reads as one archive, or null. continuedEntry: the first entry when it
// continues from a missing earlier volume (already reported; it is skipped). Returns how many
// entries were written.
int WriteEntries(CUnrarDriver& driver, RarEngine& engine, const JoinedVolumes* joined,
                 bool archiveHasEncryptedEntries, std::set<std::string> encryptedNames,
                 std::set<std::string> oldEncryptedNames, bool havePassword,
                 const std::string& continuedEntry);

}  // namespace tarnwick
