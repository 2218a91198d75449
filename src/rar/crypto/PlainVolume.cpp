/*
 * Records the plain form of one volume as an ordered list of runs that tile it end to end: each
 * Append places a run at the current size_, so run starts ascend with no gaps. Write, Pass and
 * Decrypt add runs, Patch later edits bytes inside Own runs, and Walked feeds the progress
 * callback.
 */
#include "rar/crypto/PlainVolume.h"

#include <algorithm>
#include <stdexcept>

namespace tarnwick::rarcrypto {

// The returned reference points into runs_ and stays valid only until the next Append grows the
// vector.
PlainRun& PlainVolume::Append(PlainRun::Kind kind, std::uint64_t size) {
    PlainRun& run = runs_.emplace_back();
    run.kind = kind;
    run.start = size_;
    run.size = size;
    size_ += size;
    return run;
}

void PlainVolume::Write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    // headers follow one another: one run holds them all
    if (!runs_.empty() && runs_.back().kind == PlainRun::Kind::Own) {
        PutBytes(runs_.back().own, bytes);
        runs_.back().size += bytes.size();
        size_ += bytes.size();
        return;
    }
    Append(PlainRun::Kind::Own, bytes.size()).own.assign(bytes.begin(), bytes.end());
}

void PlainVolume::Pass(std::uint64_t from, std::uint64_t size) {
    if (size == 0) return;
    Append(PlainRun::Kind::Passed, size).from = from;
    Walked(size);
}

void PlainVolume::Decrypt(std::uint64_t from, std::uint64_t size,
                          std::shared_ptr<const SecureBytes> key, const CipherBlock& chain) {
    if (size == 0) return;
    PlainRun& run = Append(PlainRun::Kind::Decrypted, size);
    run.from = from;
    run.key = std::move(key);
    run.chain = chain;
}

void PlainVolume::Patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // Searching from the back finds the last run starting at or before offset, which is the run
    // holding it; e.g. with runs at 0 and 40, offset 45 picks the second, and the patch must also
    // end within that run's start plus size.
    const auto run = std::find_if(runs_.rbegin(), runs_.rend(),
                                  [offset](const PlainRun& r) { return r.start <= offset; });
    if (run == runs_.rend() || run->kind != PlainRun::Kind::Own ||
        offset + bytes.size() > run->start + run->size) {
        throw std::logic_error("a patch outside the headers written");
    }
    std::copy(bytes.begin(), bytes.end(), run->own.begin() + (offset - run->start));
}

void PlainVolume::Walked(std::uint64_t bytes) {
    walked_ += bytes;
    if (progress_ && *progress_ && bytes > 0) (*progress_)(static_cast<std::int64_t>(bytes));
}

}  // namespace tarnwick::rarcrypto
