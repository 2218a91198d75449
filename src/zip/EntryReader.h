#pragma once
// The content of one archive entry, read in pieces: its data is read from where its local
// header says, decrypted (traditional PKWARE and WinZip AES) and decompressed here, and at the
// end the content is checked against the entry's size and CRC.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zip/ArchiveFile.h"
#include "zip/EntryDecoder.h"
#include "zip/TraditionalDecryptor.h"
#include "zip/WinZipAes.h"
#include "zip/ZipDirectory.h"

namespace tarnwick {

class EntryReader {
public:
    // True for the methods this reader can undo: those of EntryDecoder; no encryption,
    // traditional PKWARE or WinZip AES.
    static bool CanRead(const ZipDirectoryEntry& headers);

    // `headers` are the entry's own headers, read from `file` (ZipDirectory.h), which outlives
    // the reader. Raises CZipException(badZipFile) when the entry's data cannot be found in the
    // file, and CZipException(badPassword) when the entry is encrypted and the password is empty
    // or fails the entry's check. `engineStream` decodes the methods left to the engine host; it
    // outlives the reader.
    EntryReader(const ArchiveFile& file, const ZipDirectoryEntry& headers,
                const std::string& password, EngineStream& engineStream);
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;
    ~EntryReader();

    // Fills up to `size` bytes; returns 0 at the end, once the checks have passed.
    std::size_t Read(char* buffer, std::size_t size);

private:
    std::size_t ReadStored(char* buffer, std::size_t size);
    void ReadExactly(char* buffer, std::size_t size);
    std::size_t ReadDecrypted(char* buffer, std::size_t size);
    void StartAes(const std::string& password);
    void StartTraditional(const std::string& password);
    void CheckContent() const;

    const ArchiveFile& m_file;
    const ZipDirectoryEntry& m_headers;
    std::uint64_t m_size;      // what the content must come to (HeldUncompressedSize)
    std::uint64_t m_dataAt;    // where the data not yet read starts in the file
    std::uint64_t m_dataLeft;  // data bytes, encryption included, not yet read
    std::unique_ptr<WinZipAesDecryptor> m_aes;
    std::unique_ptr<TraditionalDecryptor> m_traditional;
    std::uint64_t m_encryptedLeft = 0;  // encrypted data bytes not yet read
    bool m_authenticated = false;
    std::unique_ptr<EntryDecoder> m_decoder;
    std::uint64_t m_produced = 0;
    unsigned long m_crc = 0;
    bool m_ended = false;
};

}  // namespace tarnwick
