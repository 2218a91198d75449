#pragma once
// The second worker of an unpack run: a thread that takes whole files from the run's reading
// thread and writes them through the disk writer, so reading and decompressing the next entry
// overlap making, filling and renaming the last. Files are written one after the other in the
// order they were handed over, so a name met twice ends as the later entry left it, and a file
// is placed only once its entry's checks have passed (Commit). The thread owns each file from
// BeginFile to Commit; the writer's and the run's records are locked.
//
// What happened to each file comes back, in the same order, through TakeDone, for the reading
// thread to tell its events. After a failure that ends the run, the thread drops everything
// handed over later.

#include <condition_variable>
#include <cstddef>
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

namespace tarnwick {

class WriterThread {
public:
    // How one handed-over file ended: in place at `fullPath`, or refused.
    struct Done {
        SourceEntry entry;
        std::string fullPath;
        std::optional<OutputFailure> failure;
    };

    // `endsTheRun` tells a failure after which nothing more is written.
    WriterThread(DiskWriter& writer, std::function<bool(const OutputFailure&)> endsTheRun);
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;
    // Stops at once: the file being written is removed, files not begun are dropped.
    ~WriterThread();

    // A file to write at `path`; its bytes follow through Write, then Commit or Abandon. Waits
    // while the thread is far behind.
    void Begin(const SourceEntry& entry, const OutputPath& path, const EntryAttributes& attributes);
    void Write(const char* data, std::size_t size);
    void Commit();
    // The entry failed while it was read: its file is removed and nothing is reported.
    void Abandon();

    // What has ended since the last call, in the order handed over; waits for every file handed
    // over to end when `all` is true. Raises what the thread met besides output failures.
    std::vector<Done> TakeDone(bool all);

private:
    enum class Step { Begin, Bytes, Commit, Abandon };
    struct Message {
        Step step;
        std::vector<char> bytes;           // Bytes
        std::shared_ptr<const Done> file;  // Begin: the entry and where it goes
        std::shared_ptr<const OutputPath> path;
        EntryAttributes attributes;
    };

    void Post(Message message);
    void Run();
    void Handle(Message& message);
    void Ended(std::optional<OutputFailure> failure);

    DiskWriter& m_writer;
    std::function<bool(const OutputFailure&)> m_endsTheRun;

    std::mutex m_mutex;  // guards everything below up to the thread
    std::condition_variable m_changed;
    std::deque<Message> m_queue;
    std::size_t m_queuedBytes = 0;
    std::size_t m_queuedFiles = 0;
    std::size_t m_filesOpen = 0;  // handed over and not yet ended
    std::vector<Done> m_done;
    std::exception_ptr m_error;
    bool m_stopping = false;

    // The writing thread's own.
    std::unique_ptr<PendingFile> m_file;
    std::shared_ptr<const Done> m_current;
    bool m_ended = false;  // a failure ended the run: every message is dropped

    std::thread m_thread;
};

}  // namespace tarnwick
