#pragma once
// The content of one archive entry, read in pieces. libzip finds the entry's data; decryption
// (traditional PKWARE and WinZip AES) and decompression happen here, and at the end the content
// is checked against the entry's size and CRC.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zip/EntryDecoder.h"
#include "zip/TraditionalDecryptor.h"
#include "zip/WinZipAes.h"
#include "zip/ZipDirectory.h"

namespace tarnwick {

class EntryReader {
public:
    // True for the methods this reader can undo: those of EntryDecoder; no encryption,
    // traditional PKWARE or WinZip AES.
    static bool CanRead(const zip_stat_t& stat);

    // `headers` are the entry's own headers, read from the archive (ZipDirectory.h). Raises
    // CZipException(badPassword) when the entry is encrypted and the password is empty or fails
    // the entry's check. `engineStream` decodes the methods left to the engine host; it
    // outlives the reader.
    EntryReader(zip_t* zip, std::uint64_t index, const zip_stat_t& stat,
                const ZipDirectoryEntry& headers, const std::string& password,
                const std::string& archivePath, EngineStream& engineStream);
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

    zip_file_t* m_file = nullptr;
    zip_stat_t m_stat;
    std::uint64_t m_size;  // what the content must come to (HeldUncompressedSize)
    std::string m_archivePath;
    std::uint64_t m_dataLeft;  // data bytes, encryption included, not yet read from libzip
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
