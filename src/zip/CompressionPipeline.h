#pragma once
// Compresses the files of a new archive on several threads, ahead of the writer. Files are
// queued in archive order; the threads read and compress them in pieces, in that order, and the
// writer takes the pieces back in the same order. How far the threads may run ahead is bounded
// by the bytes they hold, so memory stays flat whatever the number or size of the files.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zip/PieceCoder.h"

namespace tarnwick {

struct CompressionSettings {
    unsigned threads = 0;  // 0: one per core
    // libdeflate's levels. Small files at 5: what 6 would save is less than libzip's lean
    // headers already save against zip's on every file. Large files at 6, which keeps their
    // archive below zip's.
    int wholeLevel = 5;
    int pieceLevel = 6;
    std::int64_t wholeLimit = 8 * 1024 * 1024;   // larger files are cut into pieces
    std::int64_t pieceSize = 1024 * 1024;        // also the step of a stored file
    std::int64_t aheadLimit = 48 * 1024 * 1024;  // input bytes read but not yet taken back
    // Pieces started but not yet taken back: bounds what small files cost while the writer lags.
    std::size_t aheadPieces = 1024;
};

// One piece, as the writer takes it back.
struct CompressedPiece {
    std::vector<char> data;      // the encoded bytes
    std::int64_t inputSize = 0;  // the file's bytes it holds
    std::uint32_t crc = 0;       // CRC-32 of those bytes
    bool last = false;           // the file's last piece
    bool grew = false;           // last piece only: the file held more than listed when read
    std::exception_ptr failure;  // set when the file could not be read; data is then empty
};

class CompressionPipeline {
public:
    explicit CompressionPipeline(const CompressionSettings& settings);
    CompressionPipeline(const CompressionPipeline&) = delete;
    CompressionPipeline& operator=(const CompressionPipeline&) = delete;
    // Stops the threads after the pieces they are working on and drops everything queued.
    ~CompressionPipeline();

    // Queues a file of `size` bytes (as listed): stored as it is, or compressed. A symbolic link
    // at `path` is followed only with `followLink`, else reading fails. Returns its number,
    // counted from 0 in the order of queueing.
    std::size_t Add(const std::string& path, std::int64_t size, bool store, bool followLink);

    // The path of file `file`, which must not be taken completely yet.
    std::string PathOf(std::size_t file);

    // Waits for the next piece of file `file`, which must be the earliest file not yet taken
    // completely. A file that is shorter than listed when read fails with CFileException;
    // one that has grown gives the bytes it had when listed, and its last piece says so.
    CompressedPiece Take(std::size_t file);

private:
    // A queued file. Its path lies in m_paths: one block of characters for all queued files
    // rather than a string each, since a folder of many small files queues them all at once.
    struct File {
        std::int64_t size;
        std::size_t pathStart;  // counted from the first path ever queued
        std::uint32_t pathLength;
        bool store;
        bool followLink;
    };
    struct Slot {
        std::size_t file;
        std::int64_t offset;
        std::int64_t length;
        PieceCoding coding;
        bool done = false;
        CompressedPiece piece;
    };

    std::string PathAt(std::size_t file) const;  // with the lock held
    void Work(PieceCoder& coder);
    bool CanStartPiece() const;
    Slot NextPiece();
    // Reads and encodes the slot's piece into slot.piece, a failure included.
    static void Encode(PieceCoder& coder, Slot& slot, const std::string& path, bool followLink,
                       std::vector<char>& input);

    const CompressionSettings m_settings;
    std::mutex m_mutex;
    std::condition_variable m_wakeWorkers;
    std::condition_variable m_pieceDone;
    std::deque<File> m_files;  // queued and not yet taken completely, from m_firstFile on
    std::size_t m_firstFile = 0;
    std::deque<char> m_paths;      // the paths of m_files, end to end
    std::size_t m_pathsStart = 0;  // the offset of m_paths' first character
    std::size_t m_nextFile = 0;    // where the threads go on: file and offset
    std::int64_t m_nextOffset = 0;
    std::deque<Slot> m_slots;  // pieces started and not yet taken, in order
    std::int64_t m_ahead = 0;  // input bytes of the pieces in m_slots
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace tarnwick
