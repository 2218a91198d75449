#include "zip/EntryReader.h"

#include <libdeflate.h>

#include <algorithm>

#include "zip/LibzipErrors.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

int AesStrength(zip_uint16_t encryption) {
    switch (encryption) {
        case ZIP_EM_AES_128:
            return 1;
        case ZIP_EM_AES_192:
            return 2;
        case ZIP_EM_AES_256:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

bool EntryReader::CanRead(const zip_stat_t& stat) {
    const bool methodKnown = EntryDecoder::Supports(stat.comp_method);
    const bool encryptionKnown = stat.encryption_method == ZIP_EM_NONE ||
                                 stat.encryption_method == ZIP_EM_TRAD_PKWARE ||
                                 AesStrength(stat.encryption_method) != 0;
    return methodKnown && encryptionKnown;
}

EntryReader::EntryReader(zip_t* zip, std::uint64_t index, const zip_stat_t& stat,
                         const ZipDirectoryEntry& headers, const std::string& password,
                         const std::string& archivePath, EngineStream& engineStream)
    : m_stat(stat),
      m_size(HeldUncompressedSize(headers)),
      m_archivePath(archivePath),
      m_dataLeft(stat.comp_size) {
    const bool aes = AesStrength(stat.encryption_method) != 0;
    const bool traditional = stat.encryption_method == ZIP_EM_TRAD_PKWARE;
    if ((aes || traditional) && password.empty()) {
        throw CZipException(CZipException::badPassword);
    }
    // Encrypted data is read as stored, encryption included, and decrypted here.
    m_file = zip_fopen_index(zip, index, aes || traditional ? ZIP_FL_ENCRYPTED : ZIP_FL_COMPRESSED);
    if (!m_file) RaiseLibzipError(*zip_get_error(zip), archivePath);
    try {
        if (aes) StartAes(password);
        if (traditional) StartTraditional(password);
        const EntryDecoder::Settings settings{
            stat.comp_method, m_size, (headers.flags & kFlagLzmaEndMarker) != 0,
            aes || traditional ? m_encryptedLeft : m_dataLeft, &engineStream};
        m_decoder = EntryDecoder::For(settings, [this](char* buffer, std::size_t size) {
            return m_aes || m_traditional ? ReadDecrypted(buffer, size) : ReadStored(buffer, size);
        });
    } catch (...) {
        zip_fclose(m_file);
        throw;
    }
}

EntryReader::~EntryReader() {
    zip_fclose(m_file);
}

std::size_t EntryReader::Read(char* buffer, std::size_t size) {
    if (m_ended) return 0;
    const std::size_t got = m_decoder->Read(buffer, size);
    if (got == 0) {
        m_ended = true;
        // The authentication code follows all encrypted bytes, those after the stream's end too.
        if (m_aes) {
            while (ReadDecrypted(buffer, size) > 0) {
            }
        }
        CheckContent();
        return 0;
    }
    m_produced += got;
    // A stream that gives more than its entry declares is stopped now, not after the disk fills.
    if (m_produced > m_size) throw CZipException(CZipException::badZipFile);
    // libdeflate's CRC-32 is the same as zlib's, several times faster (carry-less multiply).
    m_crc = libdeflate_crc32(static_cast<std::uint32_t>(m_crc), buffer, got);
    return got;
}

void EntryReader::CheckContent() const {
    if (m_produced != m_size) throw CZipException(CZipException::badZipFile);
    // AE-2 entries carry no CRC (the field is 0); their authentication code has been checked.
    const bool hasCrc = !m_aes || m_stat.crc != 0;
    if (hasCrc && m_crc != m_stat.crc) throw CZipException(CZipException::badCrc);
}

// Asked for more of a stored entry than its data, libzip checks the data against the declared
// content size and fails when a writer got that size wrong by 4 GiB: the reader never asks
// beyond the data's end.
std::size_t EntryReader::ReadStored(char* buffer, std::size_t size) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_dataLeft));
    if (wanted == 0) return 0;
    const zip_int64_t got = zip_fread(m_file, buffer, wanted);
    if (got < 0) RaiseLibzipError(*zip_file_get_error(m_file), m_archivePath);
    m_dataLeft -= static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}

// libzip reads encrypted data as stored and so checks a CRC of the raw bytes at its end: the
// reader takes exactly the entry's bytes and never asks libzip for its end.
void EntryReader::ReadExactly(char* buffer, std::size_t size) {
    while (size > 0) {
        const std::size_t got = ReadStored(buffer, size);
        if (got == 0) throw CZipException(CZipException::badZipFile);
        buffer += got;
        size -= got;
    }
}

void EntryReader::StartAes(const std::string& password) {
    const int strength = AesStrength(m_stat.encryption_method);
    const std::size_t header =
        WinZipAesDecryptor::SaltSize(strength) + WinZipAesDecryptor::kVerifierSize;
    const std::size_t overhead = header + WinZipAesDecryptor::kAuthCodeSize;
    if (m_stat.comp_size < overhead) throw CZipException(CZipException::badZipFile);
    std::vector<char> start(header);
    ReadExactly(start.data(), header);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(start.data());
    m_aes = std::make_unique<WinZipAesDecryptor>(
        strength, password, bytes, bytes + header - WinZipAesDecryptor::kVerifierSize);
    m_encryptedLeft = m_stat.comp_size - overhead;
}

void EntryReader::StartTraditional(const std::string& password) {
    constexpr std::size_t header = TraditionalDecryptor::kHeaderSize;
    if (m_stat.comp_size < header) throw CZipException(CZipException::badZipFile);
    std::uint8_t start[header];
    ReadExactly(reinterpret_cast<char*>(start), header);
    m_traditional = std::make_unique<TraditionalDecryptor>(password, start, m_stat);
    m_encryptedLeft = m_stat.comp_size - header;
}

std::size_t EntryReader::ReadDecrypted(char* buffer, std::size_t size) {
    if (m_encryptedLeft == 0) {
        if (m_aes && !m_authenticated) {
            std::uint8_t code[WinZipAesDecryptor::kAuthCodeSize];
            ReadExactly(reinterpret_cast<char*>(code), sizeof code);
            if (!m_aes->Authenticate(code)) throw CZipException(CZipException::badAesAuthCode);
            m_authenticated = true;
        }
        return 0;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, m_encryptedLeft));
    ReadExactly(buffer, wanted);
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
    if (m_aes) {
        m_aes->Decrypt(bytes, wanted);
    } else {
        m_traditional->Decrypt(bytes, wanted);
    }
    m_encryptedLeft -= wanted;
    return wanted;
}

}  // namespace tarnwick
