#pragma once
// Entry names of RAR 1.5-4.x file headers. A header flagged for a Unicode name holds, in its
// name field, the name's byte form in the creator's code page, a zero byte, and then the name's
// UTF-16 form coded against the byte form: a byte that picks the high byte most characters
// share, then groups of four two-bit codes (each code byte ahead of the characters it governs):
//   0: one byte, the character's low byte, high byte zero;
//   1: one byte, the low byte, with the shared high byte;
//   2: two bytes, the whole character, little-endian;
//   3: a run copied from the byte form: a length byte (run of low seven bits + 2); with its top
//      bit set, a further byte is added to each copied byte (mod 256) and the shared high byte
//      goes in front.
// RAR on Linux sets the flag without a zero byte: the field is then UTF-8 already.

#include <string>
#include <string_view>

namespace tarnwick {

struct RarEntryName {
    std::string name;      // UTF-8 when unicode, else the stored bytes; '/' separated
    bool unicode = false;  // taken from the Unicode form (or the flagged field was UTF-8)
};

// The name a RAR 1.5-4.x file header gives its entry. field: the header's whole name field;
// unicodeFlag: the header's Unicode-name flag. A Unicode form that does not decode leaves the
// stored bytes up to the zero byte. Characters beyond the Basic Multilingual Plane come as
// surrogate pairs; a surrogate without its partner becomes U+FFFD.
RarEntryName NameOfRarEntry(std::string_view field, bool unicodeFlag);

// The byte form of a name field: everything before the zero byte that starts a Unicode form.
std::string_view StoredNameBytes(std::string_view field, bool unicodeFlag);

}  // namespace tarnwick
