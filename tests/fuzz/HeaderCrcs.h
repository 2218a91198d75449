#pragma once
// Passes over a RAR input before a fuzz target reads it: every plain header's CRC is set to match
// its bytes, so mutations reach the fields behind the check; the key derivations an input asks
// for (their cost for RAR 5.0, their number for RAR 3.x) are found too, so costly inputs can be
// left out.

#include <cstdint>
#include <vector>

namespace tarnwick::fuzz {

// The largest log2 of the KDF rounds named by an encryption header or an entry's encryption
// record; 0 when there is none or the input is not RAR 5.0. Headers after an encryption header
// are encrypted and are left as they are.
int FixRar5HeaderCrcs(std::vector<std::uint8_t>& bytes);

// The same for RAR 1.5-4.x block headers, up to a main header that encrypts the rest. Returns
// how many key derivations the input asks for: one per distinct salt of an encrypted entry, and
// one for encrypted headers.
int FixRar15HeaderCrcs(std::vector<std::uint8_t>& bytes);

}  // namespace tarnwick::fuzz
