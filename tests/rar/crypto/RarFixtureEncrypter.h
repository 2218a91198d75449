#pragma once
// Encrypts the entries of a real single-volume RAR archive made by RAR itself, so the tests can
// check compressed entries too: the writer only makes stored ones. Headers stay plain.

#include "RarFixtureWriter.h"

#include <string>

namespace tarnwick::testing {

// Reads plainPath (RAR 3.x or 5.0, as format says), encrypts every entry's data with password
// and writes the result to encryptedPath. Throws std::runtime_error on a block it cannot read.
void EncryptRarEntries(RarFormat format, const std::string& plainPath,
                       const std::string& encryptedPath, const std::string& password);

}  // namespace tarnwick::testing
