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

#include "zip/CompressionPipeline.h"
#include "zip/PackingReport.h"

namespace tarnwick {

class CZipArchiveCallback;

// What the sources of one new archive share; it outlives them. libzip reads one source at a
// time, so the state of the file being read is kept here once, not in every source: an archive
// of many small files holds little per file until it is written.
struct PackingSession {
    struct FileBeingRead {
        std::size_t number = 0;  // in the pipeline
        std::string path;
        CompressedPiece piece;  // being handed over, and how much of it has gone
        std::size_t used = 0;
        std::uint32_t crc = 0;  // of the pieces taken so far
        bool ended = false;     // the last piece is taken
    };

    CompressionPipeline* pipeline = nullptr;
    CZipArchiveCallback* callback = nullptr;  // may be null
    std::string root;                         // names in the archive are paths below it
    // The first failure a source meets (a file error or the user's cancel), so the archive can
    // raise it in place of libzip's less precise code.
    std::exception_ptr failure;
    PackingReport report;  // files that grew while read
    zip_error_t error{};   // the failing source's, for libzip to ask for
    FileBeingRead current;
};

struct PackedSourceItem {
    std::size_t fileNumber = 0;  // the file's number in the session's pipeline
    std::int64_t size = 0;       // as listed when the file was queued
    std::time_t modified = 0;    // the encryption header is checked against it
    bool stored = false;         // queued to be stored, not compressed
};

// A libzip source for one queued file. When libzip opens it, it hands the callback the item's
// start and a progress call of 0 (so a cancel between files takes effect); then, for each piece
// it takes from the pipeline, the file's bytes the piece holds; it aborts when the callback
// returns false. A file that grew while read is named in the session's report. libzip reads it
// once, in archive order. libzip frees it.
zip_source_t* CreatePackedSource(PackingSession& session, const PackedSourceItem& item,
                                 zip_error_t& error);

}  // namespace tarnwick
