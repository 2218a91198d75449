/*
 * Runs one worker thread that takes queued messages (Begin, Bytes, Commit, Abandon) from the
 * reading thread and writes each file through the disk writer, adding one Done record for each
 * file that ends. Post blocks while the queue holds 8 MiB of bytes or 256 files not yet begun, and
 * Run wakes posters each time it takes a message. m_filesOpen counts files handed over whose
 * Commit or Abandon has not yet been handled, and TakeDone(true) waits for it to reach zero.
 * Output failures become Done records carrying the failure; any other exception is stored and
 * raised from TakeDone. Callers send each file as Begin, any Writes, then exactly one Commit or
 * Abandon.
 */
#include "unpack/WriterThread.h"

#include <utility>

namespace tarnwick {
namespace {

// How far the reading thread may run ahead: enough to keep the writer busy through a burst of
// small files, little enough that memory stays flat.
constexpr std::size_t kMostQueuedBytes = 8 * 1024 * 1024;
constexpr std::size_t kMostQueuedFiles = 256;

}  // namespace

// m_thread is declared last, so it is built after every other member and Run starts with the
// queue, mutex and writer ready.
WriterThread::WriterThread(DiskWriter& writer, std::function<bool(const OutputFailure&)> endsTheRun)
    : m_writer(writer), m_endsTheRun(std::move(endsTheRun)), m_thread([this] { Run(); }) {}

WriterThread::~WriterThread() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so that Run, a blocked Post and a blocked TakeDone all see it; Run
        // then leaves its loop without draining the queue.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void WriterThread::Begin(const SourceEntry& entry, const OutputPath& path,
                         const EntryAttributes& attributes) {
    // The Done record is built here with no failure, so Ended only has to copy it and add the
    // outcome.
    Message message{Step::Begin,
                    {},
                    std::make_shared<const Done>(Done{entry, path.fullPath, {}}),
                    std::make_shared<const OutputPath>(path),
                    attributes};
    Post(std::move(message));
}

void WriterThread::Write(const char* data, std::size_t size) {
    // The bytes are copied into the message, so the caller may reuse its buffer as soon as Write
    // returns.
    Post({Step::Bytes, std::vector<char>(data, data + size), {}, {}, {}});
}

void WriterThread::Commit() {
    Post({Step::Commit, {}, {}, {}, {}});
}

void WriterThread::Abandon() {
    Post({Step::Abandon, {}, {}, {}, {}});
}

void WriterThread::Post(Message message) {
    std::unique_lock lock(m_mutex);
    // Only the queue's current totals are checked, so a message arriving at 8 MiB minus one byte
    // is still taken and may carry the queue past the limit.
    m_changed.wait(lock, [this] {
        return m_stopping || (m_queuedBytes < kMostQueuedBytes && m_queuedFiles < kMostQueuedFiles);
    });
    m_queuedBytes += message.bytes.size();
    if (message.step == Step::Begin) {
        ++m_queuedFiles;
        // m_queuedFiles falls when Run takes the Begin, while m_filesOpen falls only once that
        // file's Commit or Abandon has been handled.
        ++m_filesOpen;
    }
    m_queue.push_back(std::move(message));
    lock.unlock();
    m_changed.notify_all();
}

std::vector<WriterThread::Done> WriterThread::TakeDone(bool all) {
    std::unique_lock lock(m_mutex);
    if (all) m_changed.wait(lock, [this] { return m_stopping || m_filesOpen == 0; });
    // A stored error is raised only once, because the exchange clears it.
    if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
    return std::exchange(m_done, {});
}

void WriterThread::Run() {
    for (;;) {
        Message message;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping wins over a non-empty queue, so messages still queued are dropped.
            if (m_stopping) break;
            message = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= message.bytes.size();
            if (message.step == Step::Begin) --m_queuedFiles;
        }
        // Posters waiting on the byte or file limit are woken after the lock is released.
        m_changed.notify_all();
        try {
            Handle(message);
        } catch (const OutputError& error) {
            // An output failure ends only the current file. Ended reports it and may mark the run
            // as ended.
            Ended(error.Failure());
        } catch (...) {
            m_file.reset();
            // With m_ended set, every later Begin opens no file, so no later file is written or
            // reported.
            m_ended = true;
            const std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        // The count falls after Commit or Abandon even when the file failed, so TakeDone(true)
        // cannot wait forever on a refused file.
        if (message.step == Step::Commit || message.step == Step::Abandon) {
            // For Abandon, m_file is still set, and dropping it here removes the unfinished file.
            m_file.reset();
            {
                const std::lock_guard lock(m_mutex);
                --m_filesOpen;
            }
            m_changed.notify_all();
        }
    }
    m_file.reset();  // an unfinished file goes now, on the thread that owned it
}

void WriterThread::Handle(Message& message) {
    switch (message.step) {
        case Step::Begin:
            m_current = std::move(message.file);
            // After the run has ended, m_current still follows the entries, but no file is opened,
            // so the Writes and the Commit that follow do nothing.
            if (!m_ended) m_file = m_writer.BeginFile(*message.path, message.attributes);
            return;
        case Step::Bytes:
            if (m_file) m_file->Write(message.bytes.data(), message.bytes.size());
            return;
        case Step::Commit:
            // No file here means it was never opened or was already reported by Ended after a
            // failure, so Commit adds no second report.
            if (m_file) {
                m_file->Commit();
                Ended(std::nullopt);
            }
            return;
        case Step::Abandon:
            return;  // Run removes the file
    }
}

// The current file is in place (no failure) or refused; either way it is reported once and
// written no further.
void WriterThread::Ended(std::optional<OutputFailure> failure) {
    m_file.reset();
    Done done = *m_current;
    // Only a failure that m_endsTheRun accepts stops later files; other failures refuse just this
    // one.
    if (failure && m_endsTheRun(*failure)) m_ended = true;
    done.failure = std::move(failure);
    const std::lock_guard lock(m_mutex);
    m_done.push_back(std::move(done));
}

}  // namespace tarnwick
