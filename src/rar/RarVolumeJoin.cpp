/*
 * Serves a RAR volume set as a single archive in volume 0. Join chooses the layout by the format
 * of the first volume's headers. The constructor turns the piece sizes into start offsets. ReadAt
 * finds the piece that holds an offset by binary search over those starts, then copies bytes held
 * in memory or reads them through from the source volumes. VolumeOf maps an entry name to the
 * volume it ends in.
 */
#include "rar/RarVolumeJoin.h"

#include <algorithm>

#include "rar/RarJoinLayout.h"

namespace tarnwick {

std::shared_ptr<JoinedVolumes> JoinedVolumes::Join(const VolumeSet& set,
                                                   std::shared_ptr<SourceBytes> bytes,
                                                   const std::atomic<bool>& cancel) {
    if (set.volumes.empty()) return nullptr;
    std::optional<JoinLayout> layout = set.HeadersOf(0).format == RarFormat::Rar50
                                           ? LayOutRar50Set(set, *bytes, cancel)
                                           : LayOutRar15Set(set, *bytes, cancel);
    // No layout, so no joined archive.
    if (!layout) return nullptr;
    std::shared_ptr<JoinedVolumes> joined(
        new JoinedVolumes(set, std::move(bytes), std::move(layout->pieces)));
    joined->m_lastVolumeOf = std::move(layout->lastVolumeOf);
    joined->m_damaged = layout->damaged;
    return joined;
}

JoinedVolumes::JoinedVolumes(const VolumeSet& set, std::shared_ptr<SourceBytes> bytes,
                             std::vector<JoinPiece> pieces)
    : m_volumes(std::move(bytes)),
      m_pieces(std::move(pieces)),
      m_firstVolume(set.volumes.empty() ? std::string() : set.volumes.front()) {
    // Running sums give each piece's start. Example: sizes 100 and 50 give starts 0 and 100, and a
    // size of 150.
    for (const JoinPiece& piece : m_pieces) {
        m_starts.push_back(m_size);
        m_size += piece.size;
    }
}

std::int64_t JoinedVolumes::VolumeSize(std::size_t i) {
    return i == 0 ? m_size : -1;
}

std::int64_t JoinedVolumes::ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) {
    if (i != 0 || offset < 0) return -1;
    // the piece that holds offset, then as many after it as the buffer takes
    auto piece = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    std::size_t filled = 0;
    for (std::size_t at = piece - m_starts.begin();
         at > 0 && at <= m_pieces.size() && filled < buffer.size() && offset < m_size; ++at) {
        const JoinPiece& run = m_pieces[at - 1];
        const std::int64_t into = offset - m_starts[at - 1];
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(run.size - into, buffer.size() - filled));
        // Pieces with bytes of their own are served from memory; the others are read from their
        // volume.
        if (!run.own.empty()) {
            std::copy_n(run.own.data() + into, want, buffer.data() + filled);
        } else if (!m_volumes->ReadWhole(run.volume, run.volumeOffset + into,
                                         buffer.subspan(filled, want))) {
            return -1;  // the volume changed under the job
        }
        filled += want;
        offset += static_cast<std::int64_t>(want);
    }
    // Falls short of the buffer only at the joined archive's end.
    return static_cast<std::int64_t>(filled);
}

std::string JoinedVolumes::VolumeOf(const std::string& entryName) const {
    const auto found = m_lastVolumeOf.find(entryName);
    // A name not in the map is reported as being in the first volume.
    return found == m_lastVolumeOf.end() ? m_firstVolume : found->second;
}

}  // namespace tarnwick
