#include "zip/CZipArchive.h"

#include <sys/stat.h>

#include <cerrno>

#include "jobs/JobState.h"
#include "zip/CZipArchiveCallback.h"
#include "zip/EntryPath.h"
#include "zip/EntryReader.h"
#include "zip/FolderWalk.h"
#include "zip/LibzipErrors.h"
#include "zip/PackedSource.h"
#include "zip/PartFile.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint32_t kDosFolder = 0x10;
constexpr std::uint32_t kDosArchive = 0x20;
constexpr std::int64_t kSmallestCompressedSize = 5;

bool HasUnixMode(const zip_uint8_t system, std::uint32_t attributes) {
    return system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0;
}

// Names from MS-DOS and MVS hosts are in the OEM code page unless flagged as UTF-8; every other
// host wrote UTF-8 or its own code page, which libzip guesses.
zip_flags_t NameDecodingFor(zip_uint8_t system) {
    return system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_MVS ? ZIP_FL_ENC_STRICT
                                                              : ZIP_FL_ENC_GUESS;
}

bool EndsWithSeparator(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

}  // namespace

CZipArchive::~CZipArchive() {
    CloseAfterFailure();
    WipePassword(m_password);
}

void CZipArchive::Open(const std::string& path) {
    m_path = path;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw CFileException("Cannot open", path, errno);
    // libzip takes an empty file for an empty archive; it holds no ZIP structure at all.
    if (S_ISREG(info.st_mode) && info.st_size == 0) throw CZipException(CZipException::badZipFile);
    int code = ZIP_ER_OK;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!m_zip) RaiseLibzipError(code, path);
    m_buffer.resize(kBufferSize);
}

void CZipArchive::Create(const std::string& path, const CompressionSettings& compression) {
    m_path = path;
    m_pipeline = std::make_unique<CompressionPipeline>(compression);
    int code = ZIP_ER_OK;
    m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip) RaiseLibzipError(code, path);
}

void CZipArchive::SetPassword(const std::string& password) {
    WipePassword(m_password);
    m_password = password;
}

void CZipArchive::SetRootPath(const std::string& root) {
    m_root = root;
    while (!m_root.empty() && m_root.back() == '/') m_root.pop_back();
}

std::string CZipArchive::NameInArchive(const std::string& path) const {
    std::string name = path;
    if (!m_root.empty() && name.compare(0, m_root.size(), m_root) == 0 &&
        name.size() > m_root.size() && name[m_root.size()] == '/') {
        name.erase(0, m_root.size());
    }
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    return name;
}

void CZipArchive::AddNewFile(const std::string& path, int level) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw CFileException("Cannot open", path, errno);
    std::string name = NameInArchive(path);
    if (S_ISDIR(info.st_mode)) {
        if (m_callback) m_callback->Init(name + '/', path);
        const zip_int64_t index = zip_dir_add(m_zip, name.c_str(), ZIP_FL_ENC_UTF_8);
        if (index < 0 || zip_file_set_mtime(m_zip, index, info.st_mtime, 0) != 0 ||
            zip_file_set_external_attributes(m_zip, index, 0, ZIP_OPSYS_DOS, kDosFolder) != 0) {
            RaiseArchiveError();
        }
        return;
    }
    if (!S_ISREG(info.st_mode)) throw CFileException("Cannot read", path, "not a regular file");
    AddSource(path, name, info, level);
}

void CZipArchive::AddNewFiles(const std::string& folder, int level) {
    VisitFilesBreadthFirst(folder, [&](const std::string& path, const struct stat& info) {
        AddSource(path, NameInArchive(path), info, level);
    });
}

void CZipArchive::AddSource(const std::string& path, const std::string& name,
                            const struct stat& info, int level) {
    const std::int64_t size = info.st_size;
    const bool store = level == 0 || size < kSmallestCompressedSize;
    PackedSourceItem item{path, name, size, info.st_mtime, store};
    item.pipeline = m_pipeline.get();
    item.fileNumber = m_pipeline->Add(path, size, store);
    item.callback = m_callback;
    item.failure = &m_sourceFailure;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = CreatePackedSource(item, error);
    if (!source) RaiseLibzipError(error, path);
    const zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        RaiseArchiveError();
    }
    // The source states Deflate data, which libzip then copies as it is; stored data must be
    // asked for, or libzip would compress it.
    const std::uint32_t readOnly = (info.st_mode & S_IWUSR) ? 0 : kDosReadOnly;
    bool failed =
        (store && zip_set_file_compression(m_zip, index, ZIP_CM_STORE, 0) != 0) ||
        zip_file_set_external_attributes(m_zip, index, 0, ZIP_OPSYS_DOS, kDosArchive | readOnly);
    if (!failed && !m_password.empty() && size > 0) {
        failed = zip_file_set_encryption(m_zip, index, ZIP_EM_TRAD_PKWARE, m_password.c_str());
    }
    if (failed) RaiseArchiveError();
}

std::int64_t CZipArchive::GetCount() const {
    return zip_get_num_entries(m_zip, 0);
}

CZipArchive::Entry CZipArchive::EntryAt(std::int64_t index) const {
    Entry entry{};
    const auto at = static_cast<zip_uint64_t>(index);
    zip_uint8_t system = 0;
    if (zip_file_get_external_attributes(m_zip, at, 0, &system, &entry.attributes) != 0 ||
        zip_stat_index(m_zip, at, 0, &entry.stat) != 0) {
        RaiseLibzipError(*zip_get_error(m_zip), m_path);
    }
    entry.system = system;
    const char* name = zip_get_name(m_zip, at, NameDecodingFor(system));
    if (!name) RaiseLibzipError(*zip_get_error(m_zip), m_path);
    entry.name = name;
    return entry;
}

std::string CZipArchive::EntryName(std::int64_t index) const {
    return EntryAt(index).name;
}

bool CZipArchive::IsFolder(std::int64_t index) const {
    const Entry entry = EntryAt(index);
    if (entry.attributes & kDosFolder) return true;
    if (HasUnixMode(entry.system, entry.attributes) && S_ISDIR(entry.attributes >> 16)) {
        return true;
    }
    return entry.stat.size == 0 && EndsWithSeparator(entry.name);
}

std::int64_t CZipArchive::UncompressedSize(std::int64_t index) const {
    return static_cast<std::int64_t>(EntryAt(index).stat.size);
}

CZipArchive::ExtractResult CZipArchive::ExtractFile(std::int64_t index,
                                                    const std::string& destination) {
    const Entry entry = EntryAt(index);
    const auto components = EntryPathBelowDestination(entry.name);
    if (!components) throw CZipException(CZipException::platformNotSupported);
    if (m_callback) m_callback->Init(entry.name, JoinPath(destination, *components));

    mode_t permissions = (entry.attributes & kDosReadOnly) ? 0444 : 0666;
    if (HasUnixMode(entry.system, entry.attributes)) {
        const mode_t mode = entry.attributes >> 16;
        // A mode without a type is a plain file; the set-id and sticky bits are dropped.
        if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) return ExtractResult::NotARegularFile;
        permissions = mode & 0777;
    }
    if (!EntryReader::CanRead(entry.stat)) return ExtractResult::MethodNotSupported;

    EntryReader reader(m_zip, static_cast<zip_uint64_t>(index), entry.stat, m_password, m_path);
    if (!m_folders || m_folders->Destination() != destination) {
        m_folders = std::make_unique<DestinationFolders>(destination);
    }
    PartFile part(*m_folders, *components, permissions);
    for (;;) {
        const std::size_t got = reader.Read(m_buffer.data(), m_buffer.size());
        if (got == 0) break;
        part.Write(m_buffer.data(), got);
        if (m_callback && !m_callback->Callback(static_cast<std::int64_t>(got))) {
            throw CZipException(CZipException::aborted);
        }
    }
    part.Commit(entry.stat.mtime);
    return ExtractResult::Extracted;
}

void CZipArchive::Close() {
    if (m_zip) {
        if (zip_close(m_zip) != 0) RaiseArchiveError();
        m_zip = nullptr;
    }
    m_pipeline.reset();
}

void CZipArchive::CloseAfterFailure() {
    if (m_zip) zip_discard(m_zip);
    m_zip = nullptr;
    m_pipeline.reset();  // after the sources that point at it
}

void CZipArchive::RaiseArchiveError() {
    if (m_sourceFailure) std::rethrow_exception(m_sourceFailure);
    RaiseLibzipError(*zip_get_error(m_zip), m_path);
}

}  // namespace tarnwick
