#pragma once
// The data of one file as libzip writes it into a new archive: the pieces the compression
// pipeline made for it, handed over as already compressed, with the method, size and CRC stated,
// so libzip only lays them out.

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <string>

namespace tarnwick {

class CZipArchiveCallback;
class CompressionPipeline;

struct PackedSourceItem {
    std::string pathOnDisk;
    std::string nameInArchive;
    std::int64_t size = 0;  // as listed when the file was queued
    std::time_t modified = 0;
    bool stored = false;  // queued to be stored, not compressed
    CompressionPipeline* pipeline = nullptr;
    std::size_t fileNumber = 0;               // the file's number in the pipeline
    CZipArchiveCallback* callback = nullptr;  // may be null
    // Where the source keeps the first failure it meets (a file error or the user's cancel), so
    // the archive can raise it in place of libzip's less precise code.
    std::exception_ptr* failure = nullptr;
};

// A libzip source for one queued file. When libzip opens it, it hands the callback the item's
// start and a progress call of 0 (so a cancel between files takes effect); then, for each piece
// it takes from the pipeline, the file's bytes the piece holds; it aborts when the callback
// returns false. libzip reads it once, in archive order. The source owns a copy of `item`;
// libzip frees it.
zip_source_t* CreatePackedSource(const PackedSourceItem& item, zip_error_t& error);

}  // namespace tarnwick
