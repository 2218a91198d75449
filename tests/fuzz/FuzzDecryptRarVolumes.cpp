// The decryption layer with a fixed password on a single volume holding the input. Plain header
// CRCs are set right first; RAR 5.0 inputs asking for more than 2^16 KDF rounds, and RAR 3.x
// inputs asking for more than two key derivations (each a full one: seconds under the
// sanitizers), are left out, as their cost is the archive's legitimate demand and would only slow
// the search.
#include <atomic>
#include <filesystem>

#include "FuzzFiles.h"
#include "HeaderCrcs.h"
#include "rar/crypto/RarDecryptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (fuzz::FixRar5HeaderCrcs(bytes) > 16) return -1;
    if (fuzz::FixRar15HeaderCrcs(bytes) > 2) return -1;

    static const std::string input = fuzz::ScratchRoot() + "/input.rar";
    static const std::string copies = fuzz::ScratchFolder("copies");
    fuzz::WriteBytes(input, bytes.data(), bytes.size());

    const std::atomic<bool> cancel = false;
    DecryptResult result = DecryptRarVolumes({input}, "fuzz-password", copies, cancel);
    if (result.outcome == DecryptOutcome::Decrypted) {
        if (result.plainVolumes.size() != 1) fuzz::Fail("one volume in, another count out");
        RemovePlainCopy(result);
    } else if (result.outcome == DecryptOutcome::Failed && result.failure.empty()) {
        fuzz::Fail("a failure without a reason");
    }
    if (!fuzz::NamesIn(copies).empty()) fuzz::Fail("the run left files behind");
    return 0;
}
