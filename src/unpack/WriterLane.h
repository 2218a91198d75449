#pragma once
// One writing thread of an unpack run: it takes whole files from the run's reading thread and
// writes them through the disk writer, so reading and decompressing the next entry overlap
// making, filling and placing the last. Files are written one after the other in the order they
// were handed over, so a name met twice ends as the later entry left it, and a file is placed
// only once its entry's checks have passed (Commit). The thread owns each file from BeginFile to
// Commit; the writer's and the run's records are locked.
//
// The reading thread's steps are gathered in a batch and handed over together (Flush, or when
// the batch is large, or when the thread has nothing to do), so a file of a few bytes costs no
// wake-up of its own. What happened to each file comes back through TakeDone, one report per
// file handed over, each with the order number it came with. After a failure that ends the run
// (on this lane or another), every file handed over after the failing one is dropped; one handed
// over before it is still written, as a single lane would have written it first, so the failure
// told first is the one a single lane would have met.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "output/DiskWriter.h"
#include "output/OutputFailure.h"
#include "unpack/EntrySource.h"
#include "unpack/Piece.h"

namespace tarnwick {

class WriterLane {
public:
    // How one handed-over file ended: in place at `fullPath`, refused, or dropped unwritten (its
    // entry failed while it was read, or the run had ended).
    struct Done {
        std::uint64_t order = 0;
        SourceEntry entry;
        std::string fullPath;
        std::optional<OutputFailure> failure;
        bool dropped = false;
    };

    // What `endedAt` holds while no failure has ended the run.
    static constexpr std::uint64_t kRunGoesOn = UINT64_MAX;

    // `endsTheRun` tells a failure after which nothing more is written; `endedAt`, shared by
    // every lane of the run, holds the order number of the earliest file whose failure ended it.
    WriterLane(DiskWriter& writer, std::function<bool(const OutputFailure&)> endsTheRun,
               std::atomic<std::uint64_t>& endedAt);
    WriterLane(const WriterLane&) = delete;
    WriterLane& operator=(const WriterLane&) = delete;
    // Stops at once: the file being written is removed, files not begun are dropped.
    ~WriterLane();

    // A file to write at `path`; its bytes follow through Write, then Commit or Abandon.
    void Begin(std::uint64_t order, const SourceEntry& entry, const OutputPath& path,
               const EntryAttributes& attributes);
    void Write(const char* data, std::size_t size);
    // The same for bytes in a buffer of their own, handed over without a copy.
    void Write(Piece bytes);
    // A buffer whose bytes were written, to fill again; empty when none is spare.
    Piece SpareBuffer();
    void Commit();
    // The entry failed while it was read: its file is removed and reported as dropped.
    void Abandon();
    // Hands the batch to the thread; waits while the thread is far behind.
    void Flush();

    // What has ended since the last call; waits for every file handed over to end when `all`
    // is true (flush first). Raises what the thread met besides output failures.
    std::vector<Done> TakeDone(bool all);

private:
    enum class Step { Begin, Bytes, Commit, Abandon };
    struct Message {
        Step step;
        Piece bytes;  // Bytes
        Done file;    // Begin: the entry and where it goes
        OutputPath path;
        EntryAttributes attributes;
    };

    void Post(Message message);
    void Run();
    void Take(Message& message);
    void Handle(Message& message);
    void Ended(std::optional<OutputFailure> failure, bool dropped = false);
    void EndRunAt(std::uint64_t order);

    DiskWriter& m_writer;
    std::function<bool(const OutputFailure&)> m_endsTheRun;
    std::atomic<std::uint64_t>& m_endedAt;

    // The reading thread's own: steps not yet handed over.
    std::deque<Message> m_batch;
    std::size_t m_batchBytes = 0;
    std::size_t m_batchFiles = 0;

    std::mutex m_mutex;              // guards everything below up to the thread
    std::condition_variable m_work;  // the writing thread waits for messages
    std::condition_variable m_room;  // the reading thread waits for room or for files to end
    std::deque<Message> m_queue;
    std::size_t m_queuedBytes = 0;
    std::size_t m_queuedFiles = 0;
    std::size_t m_filesOpen = 0;  // handed over and not yet ended
    std::vector<Done> m_done;
    std::vector<Piece> m_spare;  // buffers written, for the reading thread to reuse
    std::exception_ptr m_error;
    bool m_readerWaiting = false;
    bool m_stopping = false;
    std::atomic<bool> m_idle{false};  // the writing thread waits for messages

    // The writing thread's own.
    std::unique_ptr<PendingFile> m_file;
    std::optional<Done> m_current;  // the open file's, until its report is made
    std::vector<Done> m_ended;      // reports not yet handed back
    std::vector<Piece> m_written;   // buffers not yet handed back
    std::size_t m_filesEnded = 0;

    std::thread m_thread;
};

}  // namespace tarnwick
