/*
 * Runs one worker thread per PieceCoder over a queue of files that Add appends to and Take drains
 * from the front. Under one mutex a worker reserves the next piece as a slot at the back of
 * m_slots, then reads and encodes it unlocked; Take hands slots back only from the front. Paths
 * share one character block addressed by absolute offsets, which is trimmed as files are taken
 * completely.
 */
#include "zip/CompressionPipeline.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "text/UiText.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

// Reads `length` bytes at `offset`; a file that ends sooner has shrunk since it was listed. With
// `checkGrowth`, returns whether the file holds more bytes after them.
bool ReadRange(const std::string& path, bool followLink, std::int64_t offset, std::int64_t length,
               char* to, bool checkGrowth) {
    // O_NONBLOCK: a file swapped for a pipe since the walk must not block the open.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    const Descriptor file(::open(path.c_str(), flags));
    if (file.fd < 0) throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot open"), path, errno);
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot open"), path, errno);
    // The descriptor's own status is checked, so a path replaced by a folder or device after the
    // walk is refused before any read.
    if (!S_ISREG(status.st_mode))
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot open"), path,
                             UiText("FileAction", "not a regular file"));
    while (length > 0) {
        const ssize_t got = ::pread(file.fd, to, static_cast<std::size_t>(length), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), path, errno);
        // End of file before `length` bytes means the file is shorter than its listed size.
        if (got == 0)
            throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), path,
                                 UiText("FileAction", "the file shrank while packing"));
        to += got;
        offset += got;
        length -= got;
    }
    char next;
    // One byte past the listed size is probed only when asked; any result but one byte read, an
    // error included, counts as no growth.
    return checkGrowth && ::pread(file.fd, &next, 1, offset) == 1;
}

}  // namespace

CompressionPipeline::CompressionPipeline(const CompressionSettings& settings)
    : m_settings(settings) {
    // Coders are made here, so a failure to make one is raised to the caller.
    const unsigned threads =
        settings.threads > 0 ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
    // All coders are made before any thread starts, so a throw here leaves no thread to join.
    std::vector<std::unique_ptr<PieceCoder>> coders;
    for (unsigned i = 0; i < threads; ++i) {
        coders.push_back(std::make_unique<PieceCoder>(settings.wholeLevel, settings.pieceLevel));
    }
    for (auto& coder : coders) {
        m_threads.emplace_back(
            [this, owned = std::shared_ptr<PieceCoder>(std::move(coder))] { Work(*owned); });
    }
}

CompressionPipeline::~CompressionPipeline() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so no worker misses the wake-up; each worker returns at its next
        // wait, after the piece in hand.
        m_stopping = true;
    }
    m_wakeWorkers.notify_all();
    for (auto& thread : m_threads) thread.join();
}

std::size_t CompressionPipeline::Add(const std::string& path, std::int64_t size, bool store,
                                     bool followLink) {
    std::size_t number;
    {
        const std::lock_guard lock(m_mutex);
        // The path's start is absolute: with m_pathsStart at 10 and 5 characters still queued, the
        // new path starts at 15.
        m_files.push_back({size, m_pathsStart + m_paths.size(),
                           static_cast<std::uint32_t>(path.size()), store, followLink});
        m_paths.insert(m_paths.end(), path.begin(), path.end());
        // Numbers keep counting across taken files: with 3 files taken and 2 queued, the new one
        // is number 5.
        number = m_firstFile + m_files.size() - 1;
    }
    m_wakeWorkers.notify_one();
    return number;
}

std::string CompressionPipeline::PathOf(std::size_t file) {
    const std::lock_guard lock(m_mutex);
    // Numbers below m_firstFile are taken completely; numbers past the queue were never handed
    // out.
    if (file < m_firstFile || file - m_firstFile >= m_files.size()) {
        throw CZipException(CZipException::internalError);
    }
    return PathAt(file);
}

std::string CompressionPipeline::PathAt(std::size_t file) const {
    const File& queued = m_files[file - m_firstFile];
    const auto first =
        m_paths.begin() + static_cast<std::ptrdiff_t>(queued.pathStart - m_pathsStart);
    return std::string(first, first + static_cast<std::ptrdiff_t>(queued.pathLength));
}

// A thread may start a piece while the bytes held stay under the limit; the earliest piece is
// always allowed, so the writer never waits for a piece that no thread may start.
bool CompressionPipeline::CanStartPiece() const {
    if (m_stopping || m_nextFile >= m_firstFile + m_files.size()) return false;
    return m_slots.empty() ||
           (m_ahead < m_settings.aheadLimit && m_slots.size() < m_settings.aheadPieces);
}

CompressionPipeline::Slot CompressionPipeline::NextPiece() {
    const File& file = m_files[m_nextFile - m_firstFile];
    Slot slot{m_nextFile, m_nextOffset, 0, PieceCoding::Store, false, {}};
    const std::int64_t left = file.size - m_nextOffset;
    // Compressed files up to wholeLimit make one Whole piece; larger ones are cut, so with the
    // defaults a 20 MiB file gives 19 Piece pieces and then one LastPiece.
    if (file.store) {
        slot.length = std::min(left, m_settings.pieceSize);
    } else if (file.size <= m_settings.wholeLimit) {
        slot.length = left;
        slot.coding = PieceCoding::Whole;
    } else {
        slot.length = std::min(left, m_settings.pieceSize);
        slot.coding = slot.length == left ? PieceCoding::LastPiece : PieceCoding::Piece;
    }
    // An empty file gives one piece of length 0, which is last and moves the threads on to the
    // next file.
    slot.piece.last = slot.length == left;
    if (slot.piece.last) {
        ++m_nextFile;
        m_nextOffset = 0;
    } else {
        m_nextOffset += slot.length;
    }
    return slot;
}

void CompressionPipeline::Work(PieceCoder& coder) {
    std::vector<char> input;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wakeWorkers.wait(lock, [this] { return m_stopping || CanStartPiece(); });
        if (m_stopping) return;
        // References to deque elements survive pushes and pops at the ends.
        Slot& slot = m_slots.emplace_back(NextPiece());
        m_ahead += slot.length;
        // The path is copied while locked, since Add may insert into m_paths while this piece is
        // encoded.
        const std::string path = PathAt(slot.file);
        const bool followLink = m_files[slot.file - m_firstFile].followLink;
        lock.unlock();
        Encode(coder, slot, path, followLink, input);
        lock.lock();
        slot.done = true;
        m_pieceDone.notify_all();
    }
}

void CompressionPipeline::Encode(PieceCoder& coder, Slot& slot, const std::string& path,
                                 bool followLink, std::vector<char>& input) {
    try {
        input.resize(static_cast<std::size_t>(slot.length));
        // Growth is checked only on a file's last piece, where the read ends at the listed size.
        slot.piece.grew =
            ReadRange(path, followLink, slot.offset, slot.length, input.data(), slot.piece.last);
        slot.piece.data = coder.Encode(slot.coding, input);
        slot.piece.inputSize = slot.length;
        slot.piece.crc = libdeflate_crc32(0, input.data(), input.size());
    } catch (...) {
        // Any exception is kept in the piece for the writer instead of ending the thread; partial
        // output is dropped.
        slot.piece.data.clear();
        slot.piece.failure = std::current_exception();
    }
}

CompressedPiece CompressionPipeline::Take(std::size_t file) {
    std::unique_lock lock(m_mutex);
    // Only the front slot is waited for, so pieces come back in the order they were started even
    // when later ones finish first.
    m_pieceDone.wait(lock, [this] { return !m_slots.empty() && m_slots.front().done; });
    Slot& slot = m_slots.front();
    if (slot.file != file) throw CZipException(CZipException::internalError);
    CompressedPiece piece = std::move(slot.piece);
    m_ahead -= slot.length;
    m_slots.pop_front();
    if (piece.last) {
        const std::size_t length = m_files.front().pathLength;
        m_paths.erase(m_paths.begin(), m_paths.begin() + static_cast<std::ptrdiff_t>(length));
        m_pathsStart += length;
        m_files.pop_front();
        ++m_firstFile;
    }
    lock.unlock();
    // Taking frees room under aheadLimit and aheadPieces, so waiting workers may start new pieces.
    m_wakeWorkers.notify_all();
    return piece;
}

}  // namespace tarnwick
