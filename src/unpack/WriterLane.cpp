#include "unpack/WriterLane.h"

#include <utility>

namespace tarnwick {
namespace {

// How far the reading thread may run ahead of one lane: enough to keep it busy through a burst
// of small files, little enough that memory stays flat.
constexpr std::size_t kMostQueuedBytes = 4 * 1024 * 1024;
constexpr std::size_t kMostQueuedFiles = 256;
// A batch goes to a busy thread once it holds this much; to an idle one at once.
constexpr std::size_t kBatchBytes = 256 * 1024;
constexpr std::size_t kBatchFiles = 32;
// Buffers of large pieces go back to the reading thread; a few are enough to go round.
constexpr std::size_t kSmallestSpareBuffer = 32 * 1024;
constexpr std::size_t kMostSpareBuffers = 8;

}  // namespace

WriterLane::WriterLane(DiskWriter& writer, std::function<bool(const OutputFailure&)> endsTheRun,
                       std::atomic<std::uint64_t>& endedAt)
    : m_writer(writer),
      m_endsTheRun(std::move(endsTheRun)),
      m_endedAt(endedAt),
      m_thread([this] { Run(); }) {}

WriterLane::~WriterLane() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_one();
    m_thread.join();
}

void WriterLane::Begin(std::uint64_t order, const SourceEntry& entry, const OutputPath& path,
                       const EntryAttributes& attributes) {
    Post({Step::Begin, {}, Done{order, entry, path.fullPath, {}, false}, path, attributes});
}

void WriterLane::Write(const char* data, std::size_t size) {
    Post({Step::Bytes, Piece(data, data + size), {}, {}, {}});
}

void WriterLane::Write(Piece bytes) {
    Post({Step::Bytes, std::move(bytes), {}, {}, {}});
}

Piece WriterLane::SpareBuffer() {
    const std::lock_guard lock(m_mutex);
    if (m_spare.empty()) return {};
    Piece buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

void WriterLane::Commit() {
    Post({Step::Commit, {}, {}, {}, {}});
}

void WriterLane::Abandon() {
    Post({Step::Abandon, {}, {}, {}, {}});
}

void WriterLane::Post(Message message) {
    m_batchBytes += message.bytes.size();
    if (message.step == Step::Begin) ++m_batchFiles;
    m_batch.push_back(std::move(message));
    if (m_batchBytes >= kBatchBytes || m_batchFiles >= kBatchFiles ||
        m_idle.load(std::memory_order_relaxed)) {
        Flush();
    }
}

void WriterLane::Flush() {
    if (m_batch.empty()) return;
    bool idle = false;
    {
        std::unique_lock lock(m_mutex);
        m_readerWaiting = true;
        m_room.wait(lock, [this] {
            return m_queuedBytes < kMostQueuedBytes && m_queuedFiles < kMostQueuedFiles;
        });
        m_readerWaiting = false;
        m_queuedBytes += m_batchBytes;
        m_queuedFiles += m_batchFiles;
        m_filesOpen += m_batchFiles;
        for (auto& message : m_batch) m_queue.push_back(std::move(message));
        idle = m_idle;
    }
    m_batch.clear();
    m_batchBytes = 0;
    m_batchFiles = 0;
    if (idle) m_work.notify_one();
}

std::vector<WriterLane::Done> WriterLane::TakeDone(bool all) {
    if (all) Flush();
    std::unique_lock lock(m_mutex);
    if (all) {
        m_readerWaiting = true;
        m_room.wait(lock, [this] { return m_filesOpen == 0; });
        m_readerWaiting = false;
    }
    if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
    return std::exchange(m_done, {});
}

void WriterLane::Run() {
    std::deque<Message> work;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // what the last batch ended goes back in one step
            for (auto& done : m_ended) m_done.push_back(std::move(done));
            m_ended.clear();
            for (auto& buffer : m_written) {
                if (m_spare.size() < kMostSpareBuffers) m_spare.push_back(std::move(buffer));
            }
            m_written.clear();
            m_filesOpen -= std::exchange(m_filesEnded, 0);
            if (m_readerWaiting) m_room.notify_one();
            m_idle = true;
            m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            m_idle = false;
            if (m_stopping) break;
            work.swap(m_queue);
            m_queuedBytes = 0;
            m_queuedFiles = 0;
            if (m_readerWaiting) m_room.notify_one();
        }
        for (auto& message : work) {
            Take(message);
            if (message.bytes.capacity() >= kSmallestSpareBuffer) {
                m_written.push_back(std::move(message.bytes));
            }
        }
        work.clear();
    }
    m_file.reset();  // an unfinished file goes now, on the thread that owned it
}

void WriterLane::Take(Message& message) {
    try {
        Handle(message);
    } catch (const OutputError& error) {
        Ended(error.Failure());
    } catch (...) {
        m_file.reset();
        EndRunAt(0);  // anything but an output failure ends every lane at once
        const std::lock_guard lock(m_mutex);
        m_error = std::current_exception();
    }
    if (message.step == Step::Commit || message.step == Step::Abandon) {
        if (m_current) Ended(std::nullopt, true);
        ++m_filesEnded;
    }
}

void WriterLane::Handle(Message& message) {
    switch (message.step) {
        case Step::Begin:
            m_current = std::move(message.file);
            if (m_current->order < m_endedAt) {
                m_file = m_writer.BeginFile(message.path, message.attributes);
            }
            return;
        case Step::Bytes:
            if (m_file) m_file->Write(message.bytes.data(), message.bytes.size());
            return;
        case Step::Commit:
            if (m_file) {
                m_file->Commit();
                Ended(std::nullopt);
            }
            return;
        case Step::Abandon:
            return;  // Take removes the file
    }
}

// The current file is in place (no failure), refused or dropped; either way it is reported once
// and written no further.
void WriterLane::Ended(std::optional<OutputFailure> failure, bool dropped) {
    m_file.reset();
    if (!m_current) return;
    Done done = std::move(*m_current);
    m_current.reset();
    if (failure && m_endsTheRun(*failure)) EndRunAt(done.order);
    done.failure = std::move(failure);
    done.dropped = dropped;
    m_ended.push_back(std::move(done));
}

// Two lanes may meet a failure that ends the run at once; the earlier file in the archive wins.
void WriterLane::EndRunAt(std::uint64_t order) {
    std::uint64_t ended = m_endedAt;
    while (order < ended && !m_endedAt.compare_exchange_weak(ended, order)) {
    }
}

}  // namespace tarnwick
