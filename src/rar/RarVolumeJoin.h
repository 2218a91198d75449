#pragma once
// A RAR volume set as one archive of the same format, so that libunarr, which reads single
// archives only, can unpack a RAR 1.5-4.x set, and libarchive never meets a RAR 5.0 volume's edge
// (it misreads a set whose last volume is short). The joined archive is made on request and never
// written: the first volume's signature and main header with the volume flags cleared, then
// every block of every volume in order, each split entry's parts run together behind one header
// of our own (whole packed size, the last part's checksums of the unpacked file, a fresh header
// checksum), and an end block. Only headers are read to lay it out and held in memory; the
// entries' data is read from the volumes when a reader asks for it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/Engine.h"
#include "rar/RarEngine.h"
#include "rar/RarJoinLayout.h"

namespace tarnwick {

class JoinedVolumes final : public SourceBytes {
public:
    // The set read from bytes (its volumes' files, or the plain archive an encrypted set holds).
    // Null when the cancel flag was set.
    static std::shared_ptr<JoinedVolumes> Join(const VolumeSet& set,
                                               std::shared_ptr<SourceBytes> bytes,
                                               const std::atomic<bool>& cancel);

    // The joined archive is volume 0, the only one.
    std::int64_t VolumeSize(std::size_t i) override;
    std::int64_t ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) override;

    // The volume in which the named entry ends; the first volume for a name not seen.
    std::string VolumeOf(const std::string& entryName) const;
    // A header could not be read, or a volume ends inside its data: the joined archive holds what
    // came before.
    bool Damaged() const { return m_damaged; }

private:
    JoinedVolumes(const VolumeSet& set, std::shared_ptr<SourceBytes> bytes,
                  std::vector<JoinPiece> pieces);

    std::shared_ptr<SourceBytes> m_volumes;
    std::vector<JoinPiece> m_pieces;
    std::vector<std::int64_t> m_starts;  // where each piece starts in the joined archive
    std::int64_t m_size = 0;
    std::string m_firstVolume;
    std::map<std::string, std::string> m_lastVolumeOf;
    bool m_damaged = false;
};

}  // namespace tarnwick
