/*
 * Runs QueuedJobSink across threads. A worker thread raises JobState's byte count and reports
 * progress, and the sink posts events to a QObject that the test drains on the main thread. The
 * results show that ProgressGate lets only rising whole percentages through, and that the final
 * job message arrives after all of them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>
#include <variant>
#include <vector>

#include "jobs/JobEvents.h"
#include "jobs/QueuedJobSink.h"

namespace tarnwick {
namespace {

// Stands in for the work window: records what reaches the GUI thread, in order.
class Recorder : public QObject {
public:
    // Progress positions and job messages share one list, so their relative order can be checked.
    std::vector<std::variant<int, MessageId>> received;

protected:
    bool event(QEvent* event) override {
        if (event->type() == ProgressEvent::EventType()) {
            received.emplace_back(static_cast<ProgressEvent*>(event)->Position());
            return true;
        }
        if (event->type() == JobMessageEvent::EventType()) {
            received.emplace_back(static_cast<JobMessageEvent*>(event)->Message());
            return true;
        }
        return QObject::event(event);
    }
};

TEST(QueuedJobSink, ProgressRisesAndArrivesBeforeTheFinalMessage) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    Recorder window;
    JobState job;
    job.totalBytes = 1000 * 64 * 1024;
    ProgressGate gate;
    QueuedJobSink sink(job, gate, window);

    std::thread worker([&] {
        for (int block = 0; block < 1000; ++block) {
            job.bytesDone += 64 * 1024;
            sink.ReportProgress();
        }
        sink.Post(UWM_JOB_DONE);
    });
    worker.join();
    // Posted events are delivered only when this thread processes them, so nothing reaches
    // Recorder before this call.
    QCoreApplication::sendPostedEvents(&window);

    // The total is 1000 blocks of 64 KiB, so each block adds 0.1 %. Every tenth block reaches a
    // new whole percent, giving 100 progress events.
    ASSERT_EQ(window.received.size(), 101u);  // 1 % .. 100 %, then the final message
    int last = 0;
    for (std::size_t i = 0; i + 1 < window.received.size(); ++i) {
        const int position = std::get<int>(window.received[i]);
        EXPECT_GT(position, last);
        last = position;
    }
    EXPECT_EQ(last, 100);
    EXPECT_EQ(std::get<MessageId>(window.received.back()), UWM_JOB_DONE);
}

}  // namespace
}  // namespace tarnwick
