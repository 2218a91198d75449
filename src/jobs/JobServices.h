#pragma once
// What the work window calls beyond itself: the three workers, the message boxes, the password
// prompt, the file-manager reveal, and the main window that owns the taskbar progress and the two
// reveal check boxes. Each sits behind a small interface so tests can stand in for a person.

#include <QWidget>
#include <functional>
#include <string>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"

namespace tarnwick {

// A worker runs on the job's worker thread and ends by posting exactly one final message.
using JobWorker = std::function<void(JobState& job, JobSink& sink)>;

struct JobWorkers {
    JobWorker unpackZip;
    JobWorker unpackRar;
    JobWorker createZip;
};

// Message boxes titled with the application's name, one OK button.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
    virtual void ShowPlain(QWidget* parent, const QString& text) = 0;  // no icon
};

// Asks for the archive's password. True for OK; sets or empties job.password as the prompt says.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    virtual bool Ask(JobState& job, QWidget* parent) = 0;
};

// Shows a file selected in a file-manager window on its folder.
class FileReveal {
public:
    virtual ~FileReveal() = default;
    virtual void RevealInExplorer(const std::string& path) = 0;
};

enum class TaskbarState { NoProgress };

// The job's progress on the main window's launcher or taskbar entry.
class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;
    virtual void SetProgressValue(int completed, int total) = 0;
    virtual void SetProgressState(TaskbarState state) = 0;
};

// The window that launches jobs: its taskbar progress (null when there is none) and the states
// of its two reveal check boxes, read when a job ends.
class JobHost {
public:
    virtual ~JobHost() = default;
    virtual TaskbarProgress* Taskbar() = 0;
    virtual bool ShowZipInExplorer() const = 0;
    virtual bool ShowResultInExplorer() const = 0;
};

struct JobServices {
    JobWorkers workers;
    MessageBoxes* messages = nullptr;
    PasswordPrompt* passwordPrompt = nullptr;
    FileReveal* reveal = nullptr;
};

}  // namespace tarnwick
