// The decryption layer with a fixed password on a single volume holding the input. Plain header
// CRCs are set right first; RAR 5.0 inputs asking for more than 2^16 KDF rounds, and RAR 3.x
// inputs asking for more than two key derivations (each a full one: seconds under the
// sanitizers), are left out, as their cost is the archive's legitimate demand and would only slow
// the search.
#include <algorithm>
#include <atomic>
#include <vector>

#include "FuzzFiles.h"
#include "HeaderCrcs.h"
#include "rar/crypto/RarDecryptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (fuzz::FixRar5HeaderCrcs(bytes) > 16) return -1;
    if (fuzz::FixRar15HeaderCrcs(bytes) > 2) return -1;

    static const std::string input = fuzz::ScratchRoot() + "/input.rar";
    fuzz::WriteBytes(input, bytes.data(), bytes.size());

    const std::atomic<bool> cancel = false;
    const DecryptResult result = DecryptRarVolumes({input}, "fuzz-password", cancel);
    if (result.outcome == DecryptOutcome::Decrypted) {
        // the plain archive reads whole, in pieces that start anywhere
        const std::int64_t plainSize = result.plain->VolumeSize(0);
        if (plainSize < 0 || result.plain->VolumeSize(1) != -1) fuzz::Fail("not one volume out");
        std::vector<char> piece(4093);
        for (std::int64_t at = 0; at < plainSize; at += 4093) {
            const auto want = std::min<std::int64_t>(4093, plainSize - at);
            if (result.plain->ReadAt(0, at, piece) != want) fuzz::Fail("a plain read fell short");
        }
    } else if (result.outcome == DecryptOutcome::Failed && result.failure.empty()) {
        fuzz::Fail("a failure without a reason");
    }
    return 0;
}
