// PPMd (method 98): no library of the job's process reads it, so libarchive decodes it in the
// engine host (LibarchiveZipStream.h). The job hands the host a ZIP local header of its own
// making and the entry's data, decrypted when the entry is encrypted, and believes nothing of
// what comes back: EntryReader checks the content's size and CRC.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/EngineMemory.h"
#include "host/EngineStream.h"
#include "zip/CZipArchive.h"
#include "zip/ZipException.h"
#include "zip/decoders/MethodDecoders.h"
#include "zip/decoders/PpmdProperties.h"

namespace tarnwick {
namespace {

constexpr int kMethodPpmd = 98;
constexpr std::uint32_t kSizeInZip64 = 0xffffffff;
constexpr std::uint16_t kZip64Field = 0x0001;

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A local header for a stream reader: one entry named "-", both sizes in a Zip64 field, so any
// size reads the same way; no CRC, which the engine does not check.
std::string LocalHeader(std::uint64_t size, std::uint64_t compressedSize) {
    std::string header("PK\x03\x04", 4);
    PutLittleEndian(header, 63, 2);           // version needed: PPMd
    PutLittleEndian(header, 0, 2);            // flags: sizes here, name not UTF-8
    PutLittleEndian(header, kMethodPpmd, 2);  // method
    PutLittleEndian(header, 0, 4);            // time and date
    PutLittleEndian(header, 0, 4);            // CRC
    PutLittleEndian(header, kSizeInZip64, 4);
    PutLittleEndian(header, kSizeInZip64, 4);
    PutLittleEndian(header, 1, 2);   // name length
    PutLittleEndian(header, 20, 2);  // extra field length
    header.push_back('-');
    PutLittleEndian(header, kZip64Field, 2);
    PutLittleEndian(header, 16, 2);
    PutLittleEndian(header, size, 8);
    PutLittleEndian(header, compressedSize, 8);
    return header;
}

class PpmdDecoder final : public EntryDecoder {
public:
    PpmdDecoder(Source source, const Settings& settings)
        : m_source(std::move(source)), m_settings(settings) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        if (!m_begun) Begin();
        std::size_t got = 0;
        const EngineOutcome outcome = m_settings.engineStream->Read({buffer, size}, got);
        if (outcome != EngineOutcome::Ok) throw Undecodable();
        return got;
    }

private:
    // Reads the properties, then starts the host with the memory they declare.
    void Begin() {
        m_begun = true;
        m_start.resize(CZipArchive::kBufferSize);
        std::size_t held = 0;
        while (held < 2) {
            const std::size_t got = m_source(m_start.data() + held, m_start.size() - held);
            if (got == 0) throw CZipException(CZipException::badZipFile);
            held += got;
        }
        m_start.resize(held);
        const auto bytes = reinterpret_cast<const unsigned char*>(m_start.data());
        const auto properties =
            ReadPpmdProperties(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
        if (!properties) throw CZipException(CZipException::badZipFile);
        const std::string header = LocalHeader(m_settings.size, m_settings.compressedSize);
        m_start.insert(m_start.begin(), header.begin(), header.end());
        EngineEntry entry;
        const EngineOutcome outcome =
            m_settings.engineStream->Begin([this](std::span<char> into) { return Feed(into); },
                                           StreamMemoryAllowance(properties->modelBytes), entry);
        if (outcome != EngineOutcome::Ok) throw Undecodable();
    }

    // The header and the data read ahead, then the rest of the data.
    std::size_t Feed(std::span<char> into) {
        if (m_fed < m_start.size()) {
            const std::size_t size = std::min(into.size(), m_start.size() - m_fed);
            std::memcpy(into.data(), m_start.data() + m_fed, size);
            m_fed += size;
            return size;
        }
        return m_source(into.data(), into.size());
    }

    // Whatever went wrong in the host (damaged data, its memory limit, a crash, a stall), the
    // entry's data could not be decoded; a cancel is the run's to tell.
    static CZipException Undecodable() { return CZipException(CZipException::badZipFile); }

    Source m_source;
    Settings m_settings;
    bool m_begun = false;
    std::vector<char> m_start;  // the local header and the data read to find the properties
    std::size_t m_fed = 0;
};

}  // namespace

std::optional<PpmdProperties> ReadPpmdProperties(std::uint16_t bytes) {
    const unsigned value = bytes;
    const PpmdProperties properties{(value & 0xfu) + 1,
                                    std::uint64_t((value >> 4 & 0xffu) + 1) << 20, value >> 12};
    if (properties.order < 2 || properties.restoreMethod > 2) return std::nullopt;
    return properties;
}

std::unique_ptr<EntryDecoder> MakePpmdDecoder(EntryDecoder::Source source,
                                              const EntryDecoder::Settings& settings) {
    return std::make_unique<PpmdDecoder>(std::move(source), settings);
}

}  // namespace tarnwick
