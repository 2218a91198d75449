#pragma once
// The data of one file on disk as libzip reads it while it writes a new archive.

#include <zip.h>

#include <exception>
#include <string>

namespace tarnwick {

class CZipArchiveCallback;

struct FileSourceItem {
    std::string pathOnDisk;
    std::string nameInArchive;
    CZipArchiveCallback* callback = nullptr;  // may be null
    // Where the source keeps the first failure it meets (a file error or the user's cancel), so
    // the archive can raise it in place of libzip's less precise code.
    std::exception_ptr* failure = nullptr;
};

// A libzip source that opens the file only when libzip starts to write its entry, reads it in
// the sizes libzip asks for, hands the callback the item's start, then about every 64 KiB the
// bytes read (0 at the start, so a cancel between files takes effect), and aborts when the
// callback returns false. The source owns a copy of `item`; libzip frees it.
zip_source_t* CreateFileSource(const FileSourceItem& item, zip_error_t& error);

}  // namespace tarnwick
