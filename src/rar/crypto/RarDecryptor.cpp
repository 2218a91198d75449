#include "rar/crypto/RarDecryptor.h"

#include "rar/crypto/Rar3Decryptor.h"
#include "rar/crypto/Rar5Decryptor.h"
#include "rar/crypto/VolumeRewriter.h"

#include <unistd.h>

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
        case RarFormat::Rar14:
        case RarFormat::None:
            break;
    }
    StopFailed("not a RAR archive: " + probe.name());
}

}  // namespace

DecryptResult DecryptRarVolumes(const std::vector<std::string>& volumes,
                                const std::string& password, const std::string& folder,
                                const std::atomic<bool>& cancel, const CopyProgress& progress) {
    DecryptResult result;
    if (volumes.empty()) {
        result.failure = "no archive given";
        return result;
    }
    try {
        auto rewriter = RewriterFor(volumes.front(), password, cancel);
        const auto signature = rewriter->signature();
        for (const auto& volume : volumes) {
            CheckCancel(cancel);
            VolumeReader in(volume);
            if (!SkipToSignature(in, rewriter->format()))
                StopFailed("not a RAR volume: " + in.name());
            const std::string plainPath = folder + "/" + in.name();
            VolumeWriter out(plainPath, &progress);
            result.plainVolumes.push_back(plainPath);
            out.Write(signature);
            rewriter->Volume(in, out);
            out.Close();
        }
        result.outcome =
            rewriter->sawEncryption() ? DecryptOutcome::Decrypted : DecryptOutcome::NotEncrypted;
    } catch (const DecryptStop& stop) {
        result.outcome = stop.outcome;
        result.failure = stop.failure;
    } catch (const std::exception& error) {
        result.outcome = DecryptOutcome::Failed;
        result.failure = error.what();
    }
    if (result.outcome != DecryptOutcome::Decrypted) RemovePlainCopy(result);
    return result;
}

void RemovePlainCopy(DecryptResult& result) {
    for (const auto& volume : result.plainVolumes) ::unlink(volume.c_str());
    result.plainVolumes.clear();
}

}  // namespace tarnwick
