/*
 * Wraps a ZIP archive in one of two modes. For reading, Open loads the central directory through
 * an ArchiveFile, rejects overlapping entries and detects the names' code page; the entry queries
 * then index m_directory. For writing, Create sets up a compression pipeline and opens a libzip
 * archive under a free hidden name; the Add methods turn folders, links and files into entries
 * with their times, modes and optional encryption; Close writes the archive and moves it onto its
 * target. m_session is shared with the packed sources: it carries the root, the callback, the
 * pipeline, the report and any failure a source meets. CloseAfterFailure discards an unfinished
 * archive, and RaiseArchiveError raises a source's own failure ahead of libzip's.
 */
#include "zip/CZipArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "jobs/JobState.h"
#include "output/OutputFailure.h"
#include "output/PlaceWhenComplete.h"
#include "text/UiText.h"
#include "zip/CZipArchiveCallback.h"
#include "zip/EntryHost.h"
#include "zip/EntryNames.h"
#include "zip/EntryOverlap.h"
#include "zip/EntryReader.h"
#include "zip/EntryTimes.h"
#include "zip/FolderWalk.h"
#include "zip/LibzipErrors.h"
#include "zip/NameBelowRoot.h"
#include "zip/PackedSource.h"
#include "zip/ZipEntryAttributes.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint32_t kDosFolder = 0x10;
// A file under 5 bytes is stored rather than compressed, even at a nonzero level.
constexpr std::int64_t kSmallestCompressedSize = 5;

// The new archive's file could not be made or named: said in the system's words, as packing
// says every failure of a file.
CFileException PlacementFailure(const OutputError& error) {
    const OutputFailure& failure = error.Failure();
    // Failing to create the file reads as "Cannot create"; a failure at any other step reads as
    // "Cannot write".
    return CFileException(failure.step == OutputStep::CreateFile
                              ? UI_TEXT_NOOP("FileAction", "Cannot create")
                              : UI_TEXT_NOOP("FileAction", "Cannot write"),
                          failure.path, failure.error);
}

bool EndsWithSeparator(const std::string& name, std::uint8_t host) {
    if (name.empty()) return false;
    // "docs\" counts as a folder name only for hosts where backslash separates folders.
    return name.back() == '/' || (name.back() == '\\' && BackslashSeparatesFolders(host));
}

// Sets what a Linux zip records of the item: host, mode and MS-DOS bits.
bool DescribeEntry(zip_t* zip, zip_int64_t index, const ZipEntryAttributes& attributes) {
    // Sets the host byte and the external attributes in one call; the 0 is libzip's flags
    // argument.
    return zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                            attributes.host, attributes.externalAttributes) == 0;
}

}  // namespace

CZipArchive::~CZipArchive() {
    // An archive still open for writing is discarded, never written, before the password is wiped.
    CloseAfterFailure();
    WipePassword(m_password);
}

void CZipArchive::Open(const std::string& path) {
    m_path = path;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot open"), path, errno);
    // libzip takes an empty file for an empty archive; it holds no ZIP structure at all.
    if (S_ISREG(info.st_mode) && info.st_size == 0) throw CZipException(CZipException::badZipFile);
    m_file = std::make_unique<ArchiveFile>(path);
    m_directory = ReadZipDirectory(*m_file);
    // Checked before any entry can be read, so an archive whose entries share bytes is refused as
    // a whole.
    if (EntriesOverlap(m_directory)) throw CZipException(CZipException::badZipFile);
    // Detected from all the entries' names together, then used by EntryAt to decode each name.
    m_codePage = DetectNamesCodePage(m_directory.entries);
}

void CZipArchive::Create(const std::string& path, const CompressionSettings& compression) {
    m_path = path;
    m_pipeline = std::make_unique<CompressionPipeline>(compression);
    // The packed sources reach the pipeline through the session, so it must be set before any file
    // is added.
    m_session.pipeline = m_pipeline.get();
    m_session.failure = nullptr;
    m_session.error = {};
    m_session.report = {};
    try {
        m_writtenPath = FreeNameBeside(path);
    } catch (const OutputError& error) {
        throw PlacementFailure(error);
    }
    int code = ZIP_ER_OK;
    // ZIP_EXCL fails if something took the freed hidden name in between, rather than writing over
    // it.
    m_zip = zip_open(m_writtenPath.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!m_zip) RaiseLibzipError(code, path);
}

void CZipArchive::SetPassword(const std::string& password) {
    // The old password is wiped before it is replaced.
    WipePassword(m_password);
    m_password = password;
}

void CZipArchive::SetRootPath(const std::string& root) {
    // Trailing slashes are then stripped, so "/a/b//" and "/a/b" give the same entry names; "/"
    // becomes empty.
    m_session.root = root;
    while (!m_session.root.empty() && m_session.root.back() == '/') m_session.root.pop_back();
}

void CZipArchive::SetCallback(CZipArchiveCallback* callback) {
    m_callback = callback;
    // Also copied into the session, where the packed sources report through it.
    m_session.callback = callback;
}

void CZipArchive::AddNewFile(const std::string& path, int level) {
    struct stat info {};
    // stat follows links, so a link named directly is packed as what it points to, with followLink
    // set.
    if (::stat(path.c_str(), &info) != 0)
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot open"), path, errno);
    const std::string name = NameBelowRoot(m_session.root, path);
    if (S_ISDIR(info.st_mode)) {
        AddFolder(path, name, info);
    } else if (S_ISREG(info.st_mode)) {
        AddSource(path, name, info, level, true);
    } else {
        // Pipes, devices and sockets named directly are refused, with the reason given as text.
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), path,
                             UiText("FileAction", "not a regular file"));
    }
}

void CZipArchive::AddNewFiles(const std::string& folder, int level) {
    // The info here can show a link, so links inside the walked folder are stored as links.
    VisitBreadthFirst(folder, [&](const std::string& path, const struct stat& info) {
        const std::string name = NameBelowRoot(m_session.root, path);
        if (S_ISDIR(info.st_mode)) {
            AddFolder(path, name, info);
        } else if (S_ISREG(info.st_mode)) {
            AddSource(path, name, info, level, false);
        } else if (S_ISLNK(info.st_mode)) {
            AddLink(path, name, info);
        } else {
            // Other kinds are skipped and noted in the report instead of failing the run.
            m_session.report.LeftOut(name);  // reading a pipe or device would not end
        }
    });
}

void CZipArchive::AddFolder(const std::string& path, const std::string& name,
                            const struct stat& info) {
    // The callback sees a folder's name with its trailing slash.
    if (m_callback) m_callback->Init(name + '/', path);
    const ZipEntryAttributes attributes = EntryAttributesFor(info, name);
    const zip_int64_t index = zip_dir_add(m_zip, name.c_str(), attributes.nameEncoding);
    if (index < 0) RaiseArchiveError();
    DescribeAddedEntry(index, info, attributes, false, 0);
}

// The link's target is the entry's data, stored, as Info-ZIP zip -y and bsdtar store it.
void CZipArchive::AddLink(const std::string& path, const std::string& name,
                          const struct stat& info) {
    if (m_callback) m_callback->Init(name, path);
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), path, errno);
    // The buffer is one byte larger than st_size. For example, st_size 10 gives a buffer of 11,
    // and a result of 11 means the target grew since stat.
    if (static_cast<std::size_t>(length) >= target.size()) {
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), path,
                             UiText("FileAction", "the link changed while packing"));
    }
    // The extra byte keeps the allocation above zero for an empty target.
    void* data = std::malloc(static_cast<std::size_t>(length) + 1);  // libzip frees it
    if (!data) throw std::bad_alloc();
    std::memcpy(data, target.data(), static_cast<std::size_t>(length));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(data, static_cast<zip_uint64_t>(length), 1, &error);
    if (!source) {
        // Freed here only because the source was not created; once it exists, libzip owns the
        // data.
        std::free(data);
        RaiseLibzipError(error, path);
    }
    // Link data is always stored, and its size is the target's length.
    AddEntry(source, name, info, true, length);
}

void CZipArchive::AddSource(const std::string& path, const std::string& name,
                            const struct stat& info, int level, bool followLink) {
    const std::int64_t size = info.st_size;
    // Example: level 6 with a 3-byte file gives store = true.
    const bool store = level == 0 || size < kSmallestCompressedSize;
    // The item carries what the pipeline's Add returned, with the size, modification time and
    // store flag the packed source needs.
    const PackedSourceItem item{m_pipeline->Add(path, size, store, followLink), size, info.st_mtime,
                                store};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = CreatePackedSource(m_session, item, error);
    if (!source) RaiseLibzipError(error, path);
    AddEntry(source, name, info, store, size);
}

void CZipArchive::AddEntry(zip_source_t* source, const std::string& name, const struct stat& info,
                           bool store, std::int64_t size) {
    const ZipEntryAttributes attributes = EntryAttributesFor(info, name);
    const zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, attributes.nameEncoding);
    if (index < 0) {
        // libzip does not take the source when adding fails, so it is freed here.
        zip_source_free(source);
        RaiseArchiveError();
    }
    DescribeAddedEntry(index, info, attributes, store, size);
}

// A source that states Deflate data is copied as it is; stored data must be asked for, or
// libzip would compress it.
void CZipArchive::DescribeAddedEntry(zip_int64_t index, const struct stat& info,
                                     const ZipEntryAttributes& attributes, bool store,
                                     std::int64_t size) {
    // The || chain stops at the first setting that fails.
    bool failed =
        zip_file_set_mtime(m_zip, static_cast<zip_uint64_t>(index), info.st_mtime, 0) != 0 ||
        (store && zip_set_file_compression(m_zip, index, ZIP_CM_STORE, 0) != 0) ||
        !DescribeEntry(m_zip, index, attributes);
    // Only entries with data are encrypted, so folders and empty files stay readable without the
    // password.
    if (!failed && !m_password.empty() && size > 0) {
        failed = zip_file_set_encryption(m_zip, static_cast<zip_uint64_t>(index),
                                         ZIP_EM_TRAD_PKWARE, m_password.c_str()) != 0;
    }
    if (failed) RaiseArchiveError();
}

std::int64_t CZipArchive::GetCount() const {
    return static_cast<std::int64_t>(m_directory.entries.size());
}

CZipArchive::Entry CZipArchive::EntryAt(std::int64_t index) const {
    // at() throws std::out_of_range for an index outside the directory.
    const ZipDirectoryEntry& headers = m_directory.entries.at(static_cast<std::size_t>(index));
    return {DecodeEntryName(headers, m_codePage), headers};
}

std::string CZipArchive::EntryName(std::int64_t index) const {
    return EntryAt(index).name;
}

bool CZipArchive::IsFolder(std::int64_t index) const {
    return IsFolder(EntryAt(index));
}

bool CZipArchive::IsFolder(const Entry& entry) {
    const ZipDirectoryEntry& headers = entry.headers;
    if (headers.externalAttributes & kDosFolder) return true;
    const auto mode = UnixModeOf(headers.host, headers.externalAttributes);
    if (mode && S_ISDIR(*mode)) return true;
    // Examples: "a/" with size 0 counts as a folder; "a/" holding 3 bytes counts only if its
    // attributes say so.
    return headers.uncompressedSize == 0 && EndsWithSeparator(entry.name, headers.host);
}

std::int64_t CZipArchive::UncompressedSize(std::int64_t index) const {
    const std::uint64_t held =
        HeldUncompressedSize(m_directory.entries.at(static_cast<std::size_t>(index)));
    // Sizes above INT64_MAX are clamped so they fit the signed return type.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(held, INT64_MAX));
}

std::optional<SourceEntry> CZipArchive::Describe(std::int64_t index) const {
    Entry entry = EntryAt(index);
    const ZipDirectoryEntry& headers = entry.headers;
    SourceEntry described;
    described.policy.backslashSeparatesFolders = BackslashSeparatesFolders(headers.host);
    described.size = UncompressedSize(index);
    described.modified = timespec{ModificationTime(headers), 0};
    described.encrypted = headers.encryption != ZIP_EM_NONE;
    // The DOS read-only bit gives 0444, which a Unix mode below replaces.
    if (headers.externalAttributes & kDosReadOnly) described.permissions = 0444;
    if (IsFolder(entry)) {
        described.kind = EntryKind::Folder;
        // A folder reports size 0 whatever its headers hold.
        described.size = 0;
    }
    described.name = std::move(entry.name);
    if (const auto unixMode = UnixModeOf(headers.host, headers.externalAttributes)) {
        const mode_t mode = *unixMode;
        // a mode without a type is a plain file; a pipe, socket or device that carries data
        // (zip reading a pipe stores the pipe's mode) is that data, as a regular file
        if (S_ISLNK(mode)) {
            described.kind = EntryKind::Symlink;
        } else if ((mode & S_IFMT) != 0 && !S_ISREG(mode) && !S_ISDIR(mode) &&
                   described.size == 0) {
            // A pipe, socket or device entry with no data is skipped; with data it goes on as a
            // regular file.
            return std::nullopt;
        }
        // The Unix permission bits replace any DOS-derived permissions.
        described.permissions = mode & 0777;
    }
    return described;
}

bool CZipArchive::CanRead(std::int64_t index) const {
    return EntryReader::CanRead(m_directory.entries.at(static_cast<std::size_t>(index)));
}

std::unique_ptr<EntryReader> CZipArchive::OpenEntry(std::int64_t index,
                                                    EngineStream& engineStream) const {
    // Each reader reads through the shared ArchiveFile, whose pread and locked window allow
    // several readers at once.
    return std::make_unique<EntryReader>(
        *m_file, m_directory.entries.at(static_cast<std::size_t>(index)), m_password, engineStream);
}

void CZipArchive::Close() {
    m_file.reset();
    if (m_zip) {
        // zip_close reads the sources and writes the archive under the hidden name, so the
        // pipeline is reset only afterwards.
        if (zip_close(m_zip) != 0) RaiseArchiveError();
        m_zip = nullptr;
    }
    m_pipeline.reset();
    if (!m_writtenPath.empty()) {
        // The path is cleared before placing, so the archive is placed at most once.
        const std::string written = std::exchange(m_writtenPath, {});
        try {
            if (const auto older = PlaceWhenComplete(written, m_path))
                m_session.report.SetAside(*older);
        } catch (const OutputError& error) {
            throw PlacementFailure(error);
        }
    }
}

void CZipArchive::CloseAfterFailure() {
    m_file.reset();
    // zip_discard drops the archive without writing it.
    if (m_zip) zip_discard(m_zip);
    m_zip = nullptr;
    m_pipeline.reset();     // after the sources that point at it
    m_writtenPath.clear();  // libzip leaves nothing under it
}

void CZipArchive::RaiseArchiveError() {
    // A failure a packed source stored in the session is raised as it was, ahead of libzip's own
    // error.
    if (m_session.failure) std::rethrow_exception(m_session.failure);
    RaiseLibzipError(*zip_get_error(m_zip), m_path);
}

}  // namespace tarnwick
