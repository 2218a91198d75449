#pragma once
// The ZIP archive the workers use, with their operations in the order they use them: an archive
// to unpack is read through its own central directory (ZipDirectory.h); a new one is written by
// libzip. Every failure is raised as CZipException or CFileException (ZipException.h).

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "unpack/EntrySource.h"
#include "zip/ArchiveFile.h"
#include "zip/CompressionPipeline.h"
#include "zip/PackedSource.h"
#include "zip/PackingReport.h"
#include "zip/ZipDirectory.h"
#include "zip/ZipEntryAttributes.h"

namespace tarnwick {

class CZipArchiveCallback;
class EngineStream;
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
    // Starts a new archive. It is written under a free name beside `path` and takes that name
    // only when Close() completes it (output/PlaceWhenComplete.h): an older file of that name is
    // set aside to the Trash then, and named in Report(). Files are compressed as `compression`
    // says; the archive's bytes do not depend on the number of threads.
    void Create(const std::string& path, const CompressionSettings& compression = {});

    // UTF-8; empty means none. Reading: used for every encrypted entry. Writing: files added
    // afterwards get traditional PKWARE encryption (folders and empty files never do).
    void SetPassword(const std::string& password);
    // Added items are named by their path below this folder (trailing separators dropped).
    void SetRootPath(const std::string& root);
    // Not owned; may be null.
    void SetCallback(CZipArchiveCallback* callback);

    // Adds one file (level 0: stored; any other: Deflate at the levels given to Create(); files
    // under 5 bytes are always stored), or a folder as its own entry holding no data. A symbolic
    // link at `path` is followed: the person chose what it points to. Files are read and
    // compressed ahead on the archive's threads, and written by Close(). Every entry is
    // described as a Linux zip describes it: host Unix, the item's mode and time, its name's
    // bytes (ZipEntryAttributes.h).
    void AddNewFile(const std::string& path, int level);
    // Adds everything below `folder` in the walk's order (FolderWalk.h): every folder as its own
    // entry, files as AddNewFile adds them, symbolic links as links (their target, stored, as
    // the data; never followed). Pipes, sockets and devices are left out and named in Report().
    void AddNewFiles(const std::string& folder, int level);
    // What the new archive does not hold as the folder held it, and the older file it set
    // aside; complete after Close().
    const PackingReport& Report() const { return m_session.report; }

    std::int64_t GetCount() const;
    bool IsFolder(std::int64_t index) const;
    // The size the entry's content may have (HeldUncompressedSize in ZipDirectory.h), at most
    // INT64_MAX.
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
    // The entry's bytes, checked at their end, the methods left to the engine host decoded by
    // `engineStream`, which outlives the reader. Raises CZipException(badPassword) when the entry
    // is encrypted and the password is missing or fails the entry's check.
    std::unique_ptr<EntryReader> OpenEntry(std::int64_t index, EngineStream& engineStream) const;

    // Finishes the archive: a new one gets its central directory and takes its name.
    void Close();
    // Drops the archive after a failure: nothing is written and nothing is raised.
    void CloseAfterFailure();

private:
    struct Entry {
        std::string name;
        const ZipDirectoryEntry& headers;
    };

    Entry EntryAt(std::int64_t index) const;
    static bool IsFolder(const Entry& entry);
    void AddFolder(const std::string& path, const std::string& name, const struct stat& info);
    void AddLink(const std::string& path, const std::string& name, const struct stat& info);
    void AddSource(const std::string& path, const std::string& name, const struct stat& info,
                   int level, bool followLink);
    // Takes `source` (freed on failure) as the data of a new entry.
    void AddEntry(zip_source_t* source, const std::string& name, const struct stat& info,
                  bool store, std::int64_t size);
    void DescribeAddedEntry(zip_int64_t index, const struct stat& info,
                            const ZipEntryAttributes& attributes, bool store, std::int64_t size);
    [[noreturn]] void RaiseArchiveError();

    zip_t* m_zip = nullptr;
    std::string m_path;
    std::string m_password;
    CZipArchiveCallback* m_callback = nullptr;
    // An archive to unpack: its file, its directory and its names' code page, found at Open.
    std::unique_ptr<ArchiveFile> m_file;
    ZipDirectory m_directory;
    std::optional<std::string> m_codePage;
    // For a new archive; the session outlives the sources that point at it.
    PackingSession m_session;
    std::unique_ptr<CompressionPipeline> m_pipeline;
    std::string m_writtenPath;  // where a new archive is written until it is complete
};

}  // namespace tarnwick
