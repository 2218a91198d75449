#pragma once
// Stand-ins for what the work window calls beyond itself; each records what it was asked.

#include <QString>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "jobs/JobServices.h"

namespace tarnwick::testing {

struct FakeMessageBoxes : MessageBoxes {
    enum Kind { Error, Information, Plain };
    std::vector<std::pair<Kind, QString>> shown;
    void ShowError(QWidget*, const QString& text) override { shown.emplace_back(Error, text); }
    void ShowInformation(QWidget*, const QString& text) override {
        shown.emplace_back(Information, text);
    }
    void ShowPlain(QWidget*, const QString& text) override { shown.emplace_back(Plain, text); }
};

// Answers each prompt with the next of `answers` (ok false is Cancel) and records whether the
// job had a refused password when it was asked.
struct FakePasswordPrompt : PasswordPrompt {
    struct Answer {
        bool ok;
        std::string password;
    };
    std::vector<Answer> answers;
    std::vector<bool> rejectedWhenAsked;
    bool Ask(JobState& job, QWidget*) override {
        rejectedWhenAsked.push_back(job.passwordRejected);
        const Answer answer = answers.at(rejectedWhenAsked.size() - 1);
        if (answer.ok) {
            job.password = answer.password;
        } else {
            job.password.clear();
        }
        return answer.ok;
    }
};

struct FakeReveal : FileReveal {
    std::vector<std::string> revealed;
    void RevealInExplorer(const std::string& path) override { revealed.push_back(path); }
};

struct FakeTaskbar : TaskbarProgress {
    std::vector<int> values;  // -1 marks SetProgressState(NoProgress)
    void SetProgressValue(int completed, int total) override {
        if (total == 100) values.push_back(completed);
    }
    void SetProgressState(TaskbarState) override { values.push_back(-1); }
};

struct FakeHost : JobHost {
    FakeTaskbar taskbar;
    bool showZip = true;
    bool showResult = true;
    TaskbarProgress* Taskbar() override { return &taskbar; }
    bool ShowZipInExplorer() const override { return showZip; }
    bool ShowResultInExplorer() const override { return showResult; }
};

// Which workers ran, from the worker thread.
struct WorkerLog {
    std::mutex mutex;
    std::vector<std::string> runs;
    void Add(std::string name) {
        std::lock_guard lock(mutex);
        runs.push_back(std::move(name));
    }
};

}  // namespace tarnwick::testing
