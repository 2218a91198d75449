#include "rar/Rar29Engine.h"

#include <libdeflate.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "rar/decode/Rar29Decoder.h"

namespace tarnwick {
namespace {

// One entry's packed data, read from the source's bytes as the decoder asks for it.
class PackedData final : public rar29::PackedInput {
public:
    PackedData(SourceBytes& bytes, std::int64_t start, std::int64_t size)
        : m_bytes(bytes), m_at(start), m_left(size) {}

    std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(m_left, static_cast<std::int64_t>(buffer.size())));
        if (want == 0) return 0;
        const std::int64_t got =
            m_bytes.ReadAt(0, m_at, {reinterpret_cast<char*>(buffer.data()), want});
        if (got < 0) {
            m_failed = true;
            return -1;
        }
        // the volume ends before the data its header promises
        if (got == 0) m_cutShort = true;
        m_at += got;
        m_left -= got;
        return static_cast<std::ptrdiff_t>(got);
    }

    bool Failed() const { return m_failed; }
    bool CutShort() const { return m_cutShort; }

private:
    SourceBytes& m_bytes;
    std::int64_t m_at;
    std::int64_t m_left;
    bool m_failed = false;
    bool m_cutShort = false;
};

EngineOutcome OutcomeOf(rar29::DecodeStatus status, const PackedData& input) {
    switch (status) {
        case rar29::DecodeStatus::Ok:
            return EngineOutcome::Ok;
        case rar29::DecodeStatus::Corrupt:
            return EngineOutcome::DataCorrupt;
        case rar29::DecodeStatus::UnexpectedEnd:
            // all the packed data its header declares and still not the whole entry: damage to
            // the entry, as its checksum would show; the archive ending before it: the volume's
            return input.CutShort() ? EngineOutcome::VolumeCutShort : EngineOutcome::DataCorrupt;
        case rar29::DecodeStatus::ReadFailed:
            return EngineOutcome::ReadFailed;
        case rar29::DecodeStatus::OutOfMemory:
            return EngineOutcome::OutOfMemory;
    }
    return EngineOutcome::DataCorrupt;
}

class Rar29Engine final : public Engine {
public:
    Rar29Engine(VolumeSet set, std::shared_ptr<SourceBytes> bytes)
        : m_path(set.volumes.front()),
          m_bytes(std::move(bytes)),
          m_entries(set.HeadersOf(0).entries),
          m_start(set.signatureOffset) {}

    EngineOutcome NextEntry(EngineEntry& entry) override {
        CatchUpForSolidEntry();
        // a header the reader could not read ends the walk; the run reports it from its own view
        if (m_next >= m_entries.size()) return EngineOutcome::EndOfArchive;
        const RarEntryHeader& header = m_entries[m_next++];
        entry = EngineEntryOf(header);
        BeginData(header);
        return EngineOutcome::Ok;
    }

    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override {
        got = 0;
        if (m_failure) {
            m_left = 0;
            return std::exchange(m_failure, std::nullopt).value();
        }
        if (m_left == 0) return EngineOutcome::Ok;
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(m_left, static_cast<std::int64_t>(buffer.size())));
        const std::span<std::uint8_t> into(reinterpret_cast<std::uint8_t*>(buffer.data()), want);
        const EngineOutcome outcome = m_stored ? ReadStored(into, got) : Decode(into, got);
        if (outcome != EngineOutcome::Ok) {
            m_left = 0;
            got = 0;
            return outcome;
        }
        m_crc = static_cast<std::uint32_t>(libdeflate_crc32(m_crc, buffer.data(), got));
        m_left -= static_cast<std::int64_t>(got);
        if (m_left == 0 && m_decoding) ReadPastEntryEnd();
        // told at the read after the last bytes, in place of the entry's end
        if (m_left == 0 && m_crc != m_expectedCrc) m_failure = EngineOutcome::ChecksumFailed;
        return EngineOutcome::Ok;
    }

    std::string CurrentVolume() const override { return m_path; }

private:
    void BeginData(const RarEntryHeader& header) {
        m_left = DataSizeOf(header);
        m_crc = 0;
        m_expectedCrc = header.crc32;
        m_stored = header.method == rar3::kStoredMethod;
        m_decoding = false;
        m_failure.reset();
        m_input.emplace(*m_bytes, m_start + header.dataOffset, header.packedSize);
        if (header.kind == EntryKind::Folder || m_left == 0) return;
        if (header.encrypted) {
            m_failure = EngineOutcome::PasswordNeeded;
        } else if (m_stored) {
            return;
        } else if (!rar3::IsRar29Version(header.version)) {
            m_failure = EngineOutcome::Unsupported;
        } else if (header.solid && !m_solidRunIntact) {
            // a solid entry goes on from the one before, which damage left undecoded
            m_failure = EngineOutcome::DataCorrupt;
        } else {
            m_decoder.BeginEntry(*m_input, static_cast<std::uint64_t>(m_left), header.solid);
            m_decoding = true;
            m_solidRunIntact = true;
        }
    }

    // The job may pass over an entry's data; the next entry of a solid run still needs the
    // decoder to have gone through it (damage on the way breaks the run).
    void CatchUpForSolidEntry() {
        const bool nextIsSolid = m_next < m_entries.size() && m_entries[m_next].solid;
        if (!m_decoding || m_left == 0 || !nextIsSolid) return;
        std::vector<char> scratch(64 * 1024);
        std::size_t got = 0;
        while (m_left > 0 && ReadData(scratch, got) == EngineOutcome::Ok && got > 0) {
        }
    }

    // The stream's end-of-entry code follows the entry's last byte and says how the next solid
    // entry starts: the decoder reads it on the read after that byte, which gives nothing.
    void ReadPastEntryEnd() {
        std::uint8_t nothing[1];
        std::size_t got = 0;
        if (m_decoder.Read(nothing, got) != rar29::DecodeStatus::Ok || got != 0) {
            m_solidRunIntact = false;
        }
    }

    EngineOutcome ReadStored(std::span<std::uint8_t> into, std::size_t& got) {
        std::size_t filled = 0;
        while (filled < into.size()) {
            const std::ptrdiff_t read = m_input->Read(into.subspan(filled));
            if (read < 0) return EngineOutcome::ReadFailed;
            if (read == 0) return EngineOutcome::VolumeCutShort;
            filled += static_cast<std::size_t>(read);
        }
        got = filled;
        return EngineOutcome::Ok;
    }

    EngineOutcome Decode(std::span<std::uint8_t> into, std::size_t& got) {
        const rar29::DecodeStatus status = m_decoder.Read(into, got);
        if (status != rar29::DecodeStatus::Ok) {
            m_solidRunIntact = false;
            return OutcomeOf(status, *m_input);
        }
        // the stream's end code before the size its header declares: damage to the entry
        if (got == 0) return EngineOutcome::DataCorrupt;
        return EngineOutcome::Ok;
    }

    std::string m_path;
    std::shared_ptr<SourceBytes> m_bytes;
    std::vector<RarEntryHeader> m_entries;
    std::int64_t m_start = 0;
    std::size_t m_next = 0;

    rar29::Rar29Decoder m_decoder;
    std::optional<PackedData> m_input;
    bool m_stored = false;
    bool m_decoding = false;
    bool m_solidRunIntact = true;
    std::optional<EngineOutcome> m_failure;  // told at the entry's first read
    std::int64_t m_left = 0;
    std::uint32_t m_crc = 0;
    std::uint32_t m_expectedCrc = 0;
};

}  // namespace

std::unique_ptr<Engine> OpenRar29Engine(const EngineSource& source) {
    std::optional<VolumeSet> set = VolumeSetOf(source);
    if (!set || set->volumes.empty() || !source.bytes) return nullptr;
    return std::make_unique<Rar29Engine>(std::move(*set), source.bytes);
}

}  // namespace tarnwick
