#pragma once
// The data of one file on disk as libzip reads it while it writes a new archive.

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

namespace tarnwick {

class CZipArchiveCallback;

struct FileSourceItem {
    std::string pathOnDisk;
    std::string nameInArchive;
    std::int64_t size = 0;  // as found when the file was added
    std::time_t modified = 0;
    CZipArchiveCallback* callback = nullptr;  // may be null
    // The read buffer, shared by all sources of an archive: libzip reads them one at a time.
    std::vector<char>* buffer = nullptr;
    // Where the source keeps the first failure it meets (a file error or the user's cancel), so
    // the archive can raise it in place of libzip's less precise code.
    std::exception_ptr* failure = nullptr;
};

// A libzip source that opens the file only when libzip starts to write its entry and reads it
// through a 64 KiB buffer. It hands the callback the item's start, then about every 64 KiB the
// bytes read (0 at the start, so a cancel between files takes effect), and aborts when the
// callback returns false. The source owns a copy of `item`; libzip frees it.
zip_source_t* CreateFileSource(const FileSourceItem& item, zip_error_t& error);

}  // namespace tarnwick
