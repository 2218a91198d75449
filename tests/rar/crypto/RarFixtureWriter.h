#pragma once
// Writes small RAR 3.x and RAR 5.0 archives for tests, stored (or RAR 3.x data the tests packed
// themselves): encrypted entries, encrypted headers, the solid flag, and volume sets whose
// entries run across volumes. No RAR creator exists on this platform, so the tests make their
// archives with this writer and check every one with an independent extractor.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::testing {

enum class RarFormat { Rar3, Rar5 };

struct FixtureEntry {
    enum class Type { File, Folder, Symlink, Hardlink, FileCopy };

    std::string name;
    std::string content;  // a file copy repeats its source's content here; it stores none
    // Links and file copies: the link's target, or the stored name of the file linked or
    // copied. RAR 3.x carries only symbolic links (their data is the target); hard links and
    // file copies are RAR 5.0 redirections.
    Type type = Type::File;
    std::string target = {};
    std::int64_t modified = 0;    // seconds since the epoch; 0 stores no time (RAR 3.x: 0)
    bool badCrc = false;          // the stored checksum does not match the content
    unsigned permissions = 0644;  // a file's permission bits, stored as a Unix host stores them
    // RAR 3.x: the name's bytes in the creator's code page. When set, the header carries them and
    // the name in RAR's Unicode form; otherwise the name's own bytes.
    std::string legacyName = {};
    // RAR 3.x: the entry's data as RAR 2.9's method packs `content` (written with method 0x33 and
    // version 29, as the tests make such data: tests/rar/ppmd/PpmdTestEncoder.h); empty: stored.
    std::string packed = {};
};

struct FixtureRecipe {
    RarFormat format = RarFormat::Rar5;
    std::vector<FixtureEntry> entries;
    std::string password;         // empty: nothing is encrypted
    bool encryptHeaders = false;  // with a password: the headers too, not only the data
    bool solid = false;
    bool useMac = false;  // RAR 5.0: checksums keyed with the password
    // RAR 5.0: each file slice carries a BLAKE2sp hash record in place of its CRC32 (as RAR's
    // -htb writes it): the last of the whole file, the others of their own stored bytes.
    bool blake2 = false;
    // More than 0: a volume set holding at most this many entry bytes per volume.
    std::size_t volumeDataLimit = 0;
    int log2Rounds = 15;  // RAR 5.0 key derivation cost
    // RAR 3.x: an archive comment inside the main header, and a comment inside each entry's
    // header, stored, as RAR 2.x wrote them (entries with a salt carry none).
    std::string mainComment;
    std::string entryComment;
    // RAR 3.x with a password: entries marked encrypted the RAR 2.0 way (no salt, made by version
    // 2.0). Their data stays plain: nothing here writes that cipher.
    bool rar20Encryption = false;
};

// Writes the archive into folder as baseName.rar, or a volume set as baseName.partN.rar, and
// returns the paths of the volumes in order. Throws std::runtime_error when a file cannot be
// written.
std::vector<std::string> WriteRarFixture(const FixtureRecipe& recipe, const std::string& folder,
                                         const std::string& baseName);

}  // namespace tarnwick::testing
