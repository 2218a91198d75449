/*
 * Reads one entry's content through three layers. ReadStored takes raw bytes from the entry's span
 * of the file, ReadDecrypted undoes traditional or AES encryption, and the decoder built in the
 * constructor decompresses what that yields. The encryption header is consumed before the decoder
 * exists, so the decoder's source starts at the encrypted payload. Read keeps count and a CRC-32,
 * and at the end checks them against the headers.
 */
#include "zip/EntryReader.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

// Gives the strength number passed to WinZipAesDecryptor; 0 means not AES, the test CanRead and
// the constructor use.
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

bool EntryReader::CanRead(const ZipDirectoryEntry& headers) {
    const bool methodKnown = EntryDecoder::Supports(headers.method);
    const bool encryptionKnown = headers.encryption == ZIP_EM_NONE ||
                                 headers.encryption == ZIP_EM_TRAD_PKWARE ||
                                 AesStrength(headers.encryption) != 0;
    return methodKnown && encryptionKnown;
}

// The bounds check compares m_dataAt with the file size before subtracting it, so the subtraction
// cannot wrap.
EntryReader::EntryReader(const ArchiveFile& file, const ZipDirectoryEntry& headers,
                         const std::string& password, EngineStream& engineStream)
    : m_file(file),
      m_headers(headers),
      m_size(HeldUncompressedSize(headers)),
      m_dataAt(headers.dataOffset.value_or(0)),
      m_dataLeft(headers.compressedSize) {
    // the local header must lead to data that lies inside the file
    if (!headers.dataOffset || m_dataAt > file.Size() || m_dataLeft > file.Size() - m_dataAt) {
        throw CZipException(CZipException::badZipFile);
    }
    const bool aes = AesStrength(headers.encryption) != 0;
    const bool traditional = headers.encryption == ZIP_EM_TRAD_PKWARE;
    if ((aes || traditional) && password.empty()) {
        throw CZipException(CZipException::badPassword);
    }
    if (aes) StartAes(password);
    if (traditional) StartTraditional(password);
    // Built after StartAes or StartTraditional, since they set m_encryptedLeft, the data size an
    // encrypted entry's decoder is told.
    const EntryDecoder::Settings settings{
        headers.method, m_size, (headers.flags & kFlagLzmaEndMarker) != 0,
        aes || traditional ? m_encryptedLeft : m_dataLeft, &engineStream};
    // The source captures this; the reader cannot be copied and owns the decoder, so the pointer
    // outlives every call.
    m_decoder = EntryDecoder::For(settings, [this](char* buffer, std::size_t size) {
        return m_aes || m_traditional ? ReadDecrypted(buffer, size) : ReadStored(buffer, size);
    });
}

EntryReader::~EntryReader() = default;

std::size_t EntryReader::Read(char* buffer, std::size_t size) {
    if (m_ended) return 0;
    const std::size_t got = m_decoder->Read(buffer, size);
    if (got == 0) {
        m_ended = true;
        // The authentication code follows all encrypted bytes, those after the stream's end too.
        if (m_aes) {
            // The caller's buffer serves as scratch; the loop stops when ReadDecrypted returns 0,
            // after it has read and checked the authentication code.
            while (ReadDecrypted(buffer, size) > 0) {
            }
        }
        CheckContent();
        return 0;
    }
    // bytes past the declared size are the unpack run's to refuse, before any is written
    m_produced += got;
    // libdeflate's CRC-32 is the same as zlib's, several times faster (carry-less multiply).
    m_crc = libdeflate_crc32(static_cast<std::uint32_t>(m_crc), buffer, got);
    return got;
}

void EntryReader::CheckContent() const {
    // Example: headers declaring 10 bytes and a stream ending after 9 fail here, before the CRC is
    // compared.
    if (m_produced != m_size) throw CZipException(CZipException::badZipFile);
    // AE-2 entries carry no CRC (the field is 0); their authentication code has been checked.
    const bool hasCrc = !m_aes || m_headers.crc != 0;
    if (hasCrc && m_crc != m_headers.crc) throw CZipException(CZipException::badCrc);
}

// The entry's data as stored, never beyond its end. The file is checked to hold all of it
// before reading starts; a file cut short meanwhile ends the data early.
std::size_t EntryReader::ReadStored(char* buffer, std::size_t size) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_dataLeft));
    if (wanted == 0) return 0;
    const std::size_t got = m_file.ReadAt(m_dataAt, buffer, wanted);
    // Before m_dataLeft reaches 0, a read that yields nothing raises badZipFile.
    if (got == 0) throw CZipException(CZipException::badZipFile);
    m_dataAt += got;
    m_dataLeft -= got;
    return got;
}

void EntryReader::ReadExactly(char* buffer, std::size_t size) {
    while (size > 0) {
        const std::size_t got = ReadStored(buffer, size);
        // Reached only when more is asked than m_dataLeft holds, since ReadStored throws on any
        // other short read.
        if (got == 0) throw CZipException(CZipException::badZipFile);
        buffer += got;
        size -= got;
    }
}

void EntryReader::StartAes(const std::string& password) {
    const int strength = AesStrength(m_headers.encryption);
    const std::size_t header =
        WinZipAesDecryptor::SaltSize(strength) + WinZipAesDecryptor::kVerifierSize;
    const std::size_t overhead = header + WinZipAesDecryptor::kAuthCodeSize;
    // Salt, verifier and the trailing authentication code must fit in the data, or m_encryptedLeft
    // below would wrap.
    if (m_headers.compressedSize < overhead) throw CZipException(CZipException::badZipFile);
    std::vector<char> start(header);
    ReadExactly(start.data(), header);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(start.data());
    // The salt begins the header and the verifier fills its last bytes; what lies between header
    // and authentication code is the payload.
    m_aes = std::make_unique<WinZipAesDecryptor>(
        strength, password, bytes, bytes + header - WinZipAesDecryptor::kVerifierSize);
    m_encryptedLeft = m_headers.compressedSize - overhead;
}

void EntryReader::StartTraditional(const std::string& password) {
    constexpr std::size_t header = TraditionalDecryptor::kHeaderSize;
    if (m_headers.compressedSize < header) throw CZipException(CZipException::badZipFile);
    std::uint8_t start[header];
    ReadExactly(reinterpret_cast<char*>(start), header);
    // The decryptor gets the header together with the entry's CRC and MS-DOS time.
    m_traditional =
        std::make_unique<TraditionalDecryptor>(password, start, m_headers.crc, m_headers.dosTime);
    m_encryptedLeft = m_headers.compressedSize - header;
}

std::size_t EntryReader::ReadDecrypted(char* buffer, std::size_t size) {
    if (m_encryptedLeft == 0) {
        // m_authenticated makes the code be read and checked once; later calls just return 0.
        // Traditional encryption has nothing trailing.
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
    // All of wanted is read, so every byte taken off m_encryptedLeft has been decrypted in place.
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
