/*
 * Feeds a file on disk to libzip as a function source. libzip drives it through Dispatch, and the
 * FileSource behind it belongs to the libzip source once created, deleted on free. Reads go
 * through the item's buffer, progress reaches the callback in steps, and the first failure or
 * cancellation is stored as an exception in the item's failure slot beside the libzip error code.
 */
#include "zip/FileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "zip/CZipArchiveCallback.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

// Example: refills of 16 KiB each reach the callback on the fourth, with 65536 bytes; the rest is
// flushed at end of file or on close.
constexpr std::int64_t kProgressStep = 65536;

class FileSource {
public:
    explicit FileSource(const FileSourceItem& item) : m_item(item) { zip_error_init(&m_error); }
    ~FileSource() {
        if (m_fd >= 0) ::close(m_fd);
        zip_error_fini(&m_error);
    }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                return Open();
            case ZIP_SOURCE_READ:
                return Read(static_cast<char*>(data), length);
            case ZIP_SOURCE_CLOSE:
                return Close();
            case ZIP_SOURCE_STAT:
                return Stat(data, length);
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&m_error, data, length);
            // FREE is advertised but answered by Dispatch, which deletes this object.
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

private:
    zip_int64_t Open() {
        if (m_item.callback) m_item.callback->Init(m_item.nameInArchive, m_item.pathOnDisk);
        // A cancel from the callback stops the source before the file is opened.
        if (!ReportProgress(0)) return -1;
        // O_NONBLOCK: a file swapped for a pipe since the walk must not block the open; it has
        // no effect on a regular file, the only kind packed.
        m_fd = ::open(m_item.pathOnDisk.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0) return Fail(ZIP_ER_OPEN, "Cannot open");
        struct stat status {};
        // The type is checked on the descriptor actually opened, not on the path.
        if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
            // Set after the close, so the recorded cause is EINVAL even when fstat itself failed.
            errno = EINVAL;  // not a regular file
            return Fail(ZIP_ER_OPEN, "Cannot open");
        }
        // An emptied buffer makes the first READ refill from the file.
        m_bufferStart = m_bufferEnd = 0;
        return 0;
    }

    // libzip asks for a few KiB at a time; the file is read a buffer at a time.
    zip_int64_t Read(char* data, zip_uint64_t length) {
        // At end of file Refill leaves the buffer empty, so 0 bytes are copied and returned, which
        // libzip takes as the end.
        if (m_bufferStart == m_bufferEnd && !Refill()) return -1;
        const std::size_t got = std::min<std::size_t>(length, m_bufferEnd - m_bufferStart);
        std::memcpy(data, m_item.buffer->data() + m_bufferStart, got);
        m_bufferStart += got;
        return static_cast<zip_int64_t>(got);
    }

    bool Refill() {
        ssize_t got;
        do {
            got = ::read(m_fd, m_item.buffer->data(), m_item.buffer->size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            Fail(ZIP_ER_READ, "Cannot read");
            return false;
        }
        m_bufferStart = 0;
        m_bufferEnd = static_cast<std::size_t>(got);
        m_unreported += got;
        // Progress waits until kProgressStep bytes pile up; at end of file (got 0) the rest is
        // flushed. A false, from a failed read or a cancel, makes Read return -1.
        return (m_unreported < kProgressStep && got != 0) || FlushProgress();
    }

    zip_int64_t Close() {
        ::close(m_fd);
        m_fd = -1;
        // Bytes unreported since the last step are reported here; a cancel fails the close.
        return FlushProgress() ? 0 : -1;
    }

    zip_int64_t Stat(void* data, zip_uint64_t length) {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
        if (!st) return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        // Size and time come from the item, not from the opened file.
        st->size = static_cast<zip_uint64_t>(m_item.size);
        st->mtime = m_item.modified;
        return sizeof(zip_stat_t);
    }

    bool FlushProgress() {
        const std::int64_t bytes = m_unreported;
        m_unreported = 0;
        return ReportProgress(bytes);
    }

    bool ReportProgress(std::int64_t bytes) {
        if (!m_item.callback || m_item.callback->Callback(bytes)) return true;
        Remember(std::make_exception_ptr(CZipException(CZipException::aborted)));
        zip_error_set(&m_error, ZIP_ER_CANCELLED, 0);
        return false;
    }

    zip_int64_t Fail(int code, const char* action) {
        // errno is copied before building the exception can change it.
        const int errorNumber = errno;
        Remember(std::make_exception_ptr(CFileException(action, m_item.pathOnDisk, errorNumber)));
        zip_error_set(&m_error, code, errorNumber);
        return -1;
    }

    void Remember(std::exception_ptr failure) {
        // Only the first failure is kept, and none when the item has no failure slot.
        if (m_item.failure && !*m_item.failure) *m_item.failure = std::move(failure);
    }

    FileSourceItem m_item;
    zip_error_t m_error;
    int m_fd = -1;
    std::size_t m_bufferStart = 0;
    std::size_t m_bufferEnd = 0;
    std::int64_t m_unreported = 0;
};

zip_int64_t Dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<FileSource*>(state);
    // FREE ends the object, so it cannot go through Handle.
    if (command == ZIP_SOURCE_FREE) {
        delete source;
        return 0;
    }
    return source->Handle(data, length, command);
}

}  // namespace

zip_source_t* CreateFileSource(const FileSourceItem& item, zip_error_t& error) {
    auto* source = new FileSource(item);
    zip_source_t* created = zip_source_function_create(Dispatch, source, &error);
    // When creation fails libzip holds no reference, so the object is deleted here; otherwise
    // libzip frees it through ZIP_SOURCE_FREE.
    if (!created) delete source;
    return created;
}

}  // namespace tarnwick
