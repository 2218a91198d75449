#pragma once
// A thin adapter over libzip with the operations the ZIP workers use, in the order they use
// them. Every failure is raised as CZipException or CFileException (ZipException.h).

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "unpack/EntrySource.h"
#include "zip/CompressionPipeline.h"
#include "zip/ZipDirectory.h"

namespace tarnwick {

class CZipArchiveCallback;
class EntryReader;

class CZipArchive {
public:
    // Buffer for moving entry data: an entry is never held whole.
    static constexpr std::size_t kBufferSize = 65536;

    CZipArchive() = default;
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;
    // An archive still open is closed as after a failure; the password copy is wiped.
    ~CZipArchive();

    // Opens an existing archive for reading and loads its central directory. Refuses, as
    // damaged, an archive whose entries share their data (EntryOverlap.h).
    void Open(const std::string& path);
    // Starts a new archive. It is written to a temporary file beside `path`, which replaces any
    // file of that name only when Close() completes it. Files are compressed as `compression`
    // says; the archive's bytes do not depend on the number of threads.
    void Create(const std::string& path, const CompressionSettings& compression = {});

    // UTF-8; empty means none. Reading: used for every encrypted entry. Writing: files added
    // afterwards get traditional PKWARE encryption (folders and empty files never do).
    void SetPassword(const std::string& password);
    // Added items are named by their path below this folder (trailing separators dropped).
    void SetRootPath(const std::string& root);
    // Not owned; may be null.
    void SetCallback(CZipArchiveCallback* callback) { m_callback = callback; }

    // Adds one file (level 0: stored; any other: Deflate at the levels given to Create(); files
    // under 5 bytes are always stored), or a folder as its own entry holding no data. Files are
    // read and compressed ahead on the archive's threads, and written by Close(). Both are
    // described as a Linux zip describes them: host Unix, the item's mode, its name's bytes
    // (ZipEntryAttributes.h).
    void AddNewFile(const std::string& path, int level);
    // Adds every file below `folder` (see FolderWalk.h for which and in what order); subfolders
    // get no entries of their own.
    void AddNewFiles(const std::string& folder, int level);

    std::int64_t GetCount() const;
    bool IsFolder(std::int64_t index) const;
    std::int64_t UncompressedSize(std::int64_t index) const;
    // The entry's name as UTF-8, decoded from the archive's encoding (EntryNames.h); a name
    // from a Unix host that is not UTF-8 and in no code page we can tell keeps its bytes.
    std::string EntryName(std::int64_t index) const;

    // The entry as the unpack run takes it: decoded name, kind, size, time, and the permission
    // bits stored (a Unix host's mode, never set-id or sticky; read-only from MS-DOS
    // attributes). Nothing for an entry that is no file, folder or symbolic link (a device, a
    // pipe).
    std::optional<SourceEntry> Describe(std::int64_t index) const;
    // True when the entry's compression and encryption methods can be read.
    bool CanRead(std::int64_t index) const;
    // The entry's bytes, checked at their end. Raises CZipException(badPassword) when the entry
    // is encrypted and the password is missing or fails the entry's check.
    std::unique_ptr<EntryReader> OpenEntry(std::int64_t index) const;

    // Finishes the archive: a new one gets its central directory and replaces its target.
    void Close();
    // Drops the archive after a failure: nothing is written and nothing is raised.
    void CloseAfterFailure();

private:
    struct Entry {
        std::string name;
        const ZipDirectoryEntry* headers;
        zip_stat_t stat;
        std::uint8_t system;
        std::uint32_t attributes;
    };

    Entry EntryAt(std::int64_t index) const;
    std::string NameInArchive(const std::string& path) const;
    void AddSource(const std::string& path, const std::string& name, const struct stat& info,
                   int level);
    [[noreturn]] void RaiseArchiveError();

    zip_t* m_zip = nullptr;
    std::string m_path;
    std::string m_password;
    std::string m_root;
    CZipArchiveCallback* m_callback = nullptr;
    std::exception_ptr m_sourceFailure;
    ZipDirectory m_directory;
    std::vector<std::string> m_names;  // decoded once at Open: the code page is the archive's
    std::unique_ptr<CompressionPipeline> m_pipeline;  // for a new archive
};

}  // namespace tarnwick
