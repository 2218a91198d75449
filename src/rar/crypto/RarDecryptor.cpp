/*
 * Picks a rewriter from the first volume's signature and runs it over each volume in order, each
 * volume getting a fresh PlainVolume that begins with the format's signature followed by the
 * rewriter's runs. The same rewriter object serves the whole set, so its derived keys and any
 * entry still open at a volume's end carry over to the next. Only after the last volume does
 * sawEncryption decide between Decrypted and NotEncrypted; a stop thrown along the way becomes the
 * result's outcome instead.
 */
#include "rar/crypto/RarDecryptor.h"

#include "rar/crypto/DecryptedVolumes.h"
#include "rar/crypto/Rar3Decryptor.h"
#include "rar/crypto/Rar5Decryptor.h"
#include "rar/crypto/VolumeRewriter.h"

#include <memory>

namespace tarnwick {
namespace {

using namespace rarcrypto;

// The format is the one whose signature comes first: a self-extractor stub or an archive stored
// inside another may hold the other signature further on.
std::unique_ptr<VolumeRewriter> RewriterFor(const std::string& firstVolume,
                                            const std::string& password,
                                            const std::atomic<bool>& cancel) {
    VolumeReader probe(firstVolume);
    switch (probe.FindSignature().format) {
        case RarFormat::Rar50:
            return std::make_unique<Rar5Decryptor>(password, cancel);
        case RarFormat::Rar15:
            return std::make_unique<Rar3Decryptor>(password, cancel);
        // RarFormat::Rar14 and None get no rewriter; both end in StopFailed below.
        case RarFormat::Rar14:
        case RarFormat::None:
            break;
    }
    StopFailed("not a RAR archive: " + probe.name());
}

}  // namespace

DecryptResult DecryptRarVolumes(const std::vector<std::string>& volumes,
                                const std::string& password, const std::atomic<bool>& cancel,
                                const CopyProgress& progress) {
    DecryptResult result;
    if (volumes.empty()) {
        result.failure = "no archive given";
        return result;
    }
    try {
        auto rewriter = RewriterFor(volumes.front(), password, cancel);
        std::vector<std::vector<PlainRun>> layouts;
        for (const auto& volume : volumes) {
            CheckCancel(cancel);
            VolumeReader in(volume);
            const std::uint64_t volumeSize = in.Remaining();
            if (!SkipToSignature(in, rewriter->format()))
                StopFailed("not a RAR volume: " + in.name());
            PlainVolume out(&progress);
            out.Write(rewriter->signature());
            rewriter->Volume(in, out);
            // the headers, and whatever follows the end block, move the bar too
            out.Walked(volumeSize > out.walked() ? volumeSize - out.walked() : 0);
            layouts.push_back(out.runs());
        }
        if (rewriter->sawEncryption()) {
            result.outcome = DecryptOutcome::Decrypted;
            result.plain = std::make_shared<DecryptedVolumes>(volumes, std::move(layouts));
        } else {
            result.outcome = DecryptOutcome::NotEncrypted;
        }
    } catch (const DecryptStop& stop) {
        // A DecryptStop carries its own outcome and failure text; any other standard exception is
        // reported as Failed with its message.
        result.outcome = stop.outcome;
        result.failure = stop.failure;
    } catch (const std::exception& error) {
        result.outcome = DecryptOutcome::Failed;
        result.failure = error.what();
    }
    return result;
}

}  // namespace tarnwick
