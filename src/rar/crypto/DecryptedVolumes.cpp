/*
 * Serves reads of each plain volume from its list of runs, sorted by start and laid end to end. A
 * run holds its own bytes, passes bytes straight from the encrypted file, or decrypts them from
 * there. ReadAt finds the run holding an offset by binary search and carries on through the runs
 * after it. ReadRun dispatches on the run's kind, and Decrypt rebuilds the CBC chain at any
 * offset, in pieces of 64 KiB.
 */
#include "rar/crypto/DecryptedVolumes.h"

#include <algorithm>

namespace tarnwick {

using rarcrypto::kAesBlock;
using rarcrypto::PlainRun;

namespace {

// Decrypted in pieces of this many bytes, so that a large read holds little plain text at once.
constexpr std::uint64_t kPiece = 1 << 16;

// A volume's plain size is where its last run ends, and an empty layout gives 0.
std::uint64_t SizeOf(const std::vector<PlainRun>& layout) {
    return layout.empty() ? 0 : layout.back().start + layout.back().size;
}

}  // namespace

DecryptedVolumes::DecryptedVolumes(std::vector<std::string> volumes,
                                   std::vector<std::vector<PlainRun>> layouts)
    : m_encrypted(std::move(volumes)), m_layouts(std::move(layouts)) {}

std::int64_t DecryptedVolumes::VolumeSize(std::size_t i) {
    // An unknown volume gives -1.
    return i < m_layouts.size() ? static_cast<std::int64_t>(SizeOf(m_layouts[i])) : -1;
}

std::int64_t DecryptedVolumes::ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) {
    if (i >= m_layouts.size() || offset < 0) return -1;
    const std::vector<PlainRun>& layout = m_layouts[i];
    auto position = static_cast<std::uint64_t>(offset);
    // the run that holds offset, then as many after it as the buffer takes
    const auto after =
        std::upper_bound(layout.begin(), layout.end(), position,
                         [](std::uint64_t at, const PlainRun& run) { return at < run.start; });
    std::size_t filled = 0;
    // If at is 0, the offset lies before the first run or the layout is empty, and the read
    // returns 0.
    for (auto at = static_cast<std::size_t>(after - layout.begin());
         at > 0 && at <= layout.size() && filled < buffer.size(); ++at) {
        const PlainRun& run = layout[at - 1];
        const std::uint64_t into = position - run.start;
        // The read ends short here and returns the bytes gathered so far.
        if (into >= run.size) break;  // past the volume's end
        const auto want = static_cast<std::size_t>(
            std::min<std::uint64_t>(run.size - into, buffer.size() - filled));
        // A failed run makes the whole read -1, even when earlier runs were copied.
        if (!ReadRun(i, run, into, buffer.subspan(filled, want))) return -1;
        filled += want;
        position += want;
    }
    return static_cast<std::int64_t>(filled);
}

bool DecryptedVolumes::ReadRun(std::size_t volume, const PlainRun& run, std::uint64_t into,
                               std::span<char> out) {
    switch (run.kind) {
        case PlainRun::Kind::Own:
            // An Own run holds its bytes itself, such as rewritten headers.
            std::copy_n(run.own.begin() + static_cast<std::ptrdiff_t>(into), out.size(),
                        out.begin());
            return true;
        case PlainRun::Kind::Passed:
            // A Passed run is the encrypted file's bytes at run.from + into, unchanged.
            return m_encrypted.ReadWhole(volume, static_cast<std::int64_t>(run.from + into), out);
        case PlainRun::Kind::Decrypted:
            for (std::uint64_t done = 0; done < out.size();) {
                // Each piece restarts the chain at its own offset, so at most 64 KiB of plain
                // bytes is held at once.
                const auto size = std::min<std::uint64_t>(kPiece, out.size() - done);
                if (!Decrypt(volume, run, into + done, out.subspan(done, size))) return false;
                done += size;
            }
            return true;
    }
    return false;
}

// CBC decrypts any block from the cipher block before it, so a read starts at the block that
// holds its first byte.
bool DecryptedVolumes::Decrypt(std::size_t volume, const PlainRun& run, std::uint64_t into,
                               std::span<char> out) {
    // For into 20 and 40 bytes, first is 16 and end is 64. That reads 48 bytes at from + 16, with
    // the chain taken from from + 0.
    const std::uint64_t first = into / kAesBlock * kAesBlock;
    const std::uint64_t end = (into + out.size() + kAesBlock - 1) / kAesBlock * kAesBlock;
    // At the run's first block, the run's own chain serves as the IV.
    rarcrypto::CipherBlock chain = run.chain;
    if (first > 0) {
        const std::span before(reinterpret_cast<char*>(chain.data()), chain.size());
        const auto at = static_cast<std::int64_t>(run.from + first - kAesBlock);
        if (!m_encrypted.ReadWhole(volume, at, before)) return false;
    }
    rarcrypto::SecureBytes blocks(end - first);
    const std::span bytes(reinterpret_cast<char*>(blocks.data()), blocks.size());
    const auto at = static_cast<std::int64_t>(run.from + first);
    if (!m_encrypted.ReadWhole(volume, at, bytes)) return false;
    rarcrypto::AesCbc cipher(*run.key, chain, rarcrypto::AesCbc::Direction::Decrypt);
    if (!cipher.Apply(blocks)) return false;
    // Skips the bytes before into in the first block, 4 in the example above.
    std::copy_n(blocks.begin() + static_cast<std::ptrdiff_t>(into - first), out.size(),
                out.begin());
    return true;
}

}  // namespace tarnwick
