/*
 * Maps a libzip error, made of its libzip code and its system part, to an exception. Most codes
 * become a CZipException cause. Codes for operations on files become a CFileException that names
 * the path and carries the system part as errno. Any unknown code becomes internalError.
 */
#include "zip/LibzipErrors.h"

#include <cerrno>

#include "text/UiText.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

// zlib's codes run from Z_STREAM_END (1) down to Z_VERSION_ERROR (-6); the causes 500 to 507
// follow the same order.
int ZlibCause(int zlibCode) {
    if (zlibCode == -4) return CZipException::noMemory;
    // Z_OK (0) and Z_ERRNO (-1) have no cause of their own and fall to internalError; for example
    // Z_DATA_ERROR (-3) gives 501 + 3 = 504, the same cause as kZlibDataError.
    if (zlibCode <= 1 && zlibCode >= -6 && zlibCode != 0 && zlibCode != -1) return 501 - zlibCode;
    return CZipException::internalError;
}

// Entry data is decompressed by EntryDecoder; libzip only compresses, with zlib.
constexpr int kZlibDataError = 504;

// ZIP_ER_READ, ZIP_ER_SEEK, ZIP_ER_TELL and every other code get "Cannot read".
const char* FileActionOf(int code) {
    switch (code) {
        case ZIP_ER_OPEN:
            return UI_TEXT_NOOP("FileAction", "Cannot open");
        case ZIP_ER_TMPOPEN:
            return UI_TEXT_NOOP("FileAction", "Cannot create");
        case ZIP_ER_WRITE:
        case ZIP_ER_CLOSE:
            return UI_TEXT_NOOP("FileAction", "Cannot write");
        case ZIP_ER_RENAME:
            return UI_TEXT_NOOP("FileAction", "Cannot replace");
        case ZIP_ER_REMOVE:
            return UI_TEXT_NOOP("FileAction", "Cannot remove");
        default:
            return UI_TEXT_NOOP("FileAction", "Cannot read");
    }
}

}  // namespace

void RaiseLibzipError(const zip_error_t& error, const std::string& path) {
    const int code = zip_error_code_zip(&error);
    const int system = zip_error_code_system(&error);
    switch (code) {
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            throw CZipException(CZipException::badPassword);
        case ZIP_ER_CRC:
            throw CZipException(CZipException::badCrc);
        case ZIP_ER_CANCELLED:
            throw CZipException(CZipException::aborted);
        case ZIP_ER_MULTIDISK:
            throw CZipException(CZipException::cdirNotFound);
        case ZIP_ER_NOZIP:
        case ZIP_ER_INCONS:
        case ZIP_ER_EOF:
            throw CZipException(CZipException::badZipFile);
        case ZIP_ER_MEMORY:
            throw CZipException(CZipException::noMemory);
        // For a zlib error, libzip's system part holds zlib's own return code, not an errno.
        case ZIP_ER_ZLIB:
            throw CZipException(ZlibCause(system));
        case ZIP_ER_COMPRESSED_DATA:
            throw CZipException(kZlibDataError);
        case ZIP_ER_OPEN:
        case ZIP_ER_TMPOPEN:
        case ZIP_ER_READ:
        case ZIP_ER_WRITE:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
        case ZIP_ER_CLOSE:
        case ZIP_ER_RENAME:
        case ZIP_ER_REMOVE:
            // Here the system part is the errno of the failed file operation.
            throw CFileException(FileActionOf(code), path, system);
        default:
            throw CZipException(CZipException::internalError);
    }
}

// errno is read at once, so this must be called straight after the failing call, before anything
// else can change errno.
void RaiseLibzipError(int code, const std::string& path) {
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, code, errno);
    RaiseLibzipError(error, path);
}

}  // namespace tarnwick
