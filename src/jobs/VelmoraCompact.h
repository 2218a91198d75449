#pragma once
// The work window: runs one job from start to end with a progress bar, the source's name and a
// Cancel button. It picks the worker, counts a create job's size, turns every close request into
// a cancel request, and closes only when the job is over (completion, refusal, or a cancelled
// count or password prompt). It may take over a job already started (JobRun.h), which it then
// shows as if it had started it.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

#include "jobs/JobRun.h"
#include "jobs/JobServices.h"

namespace tarnwick {

class CVelmoraCompact : public QDialog {
    Q_OBJECT
public:
    // `started`: a job whose worker already runs (StartUnpackEarly), or null.
    CVelmoraCompact(JobHost& host, const JobServices& services, QWidget* parent,
                    std::unique_ptr<JobRun> started = nullptr);
    ~CVelmoraCompact() override;

    // The launcher sets sourcePath, interactive and createZip here before DoModal, unless the
    // window took over a job already started.
    JobState& Job() { return m_job; }

    // Runs the window until the job is over.
    int DoModal();

    // Asks the running worker or size count to stop; the window stays open until it has.
    void RequestCancel();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void OnInitDialog();
    void OnStartZip();
    void OnStartUnpack();
    void OnJobDone();
    void OnNeedPassword();
    void OnWrongPassword();
    void OnProgress(int position);
    void HandleMessage(MessageId message);

    void StartWorker(const JobWorker& worker);
    void RefuseWrongType();
    void FillProgressBar();
    // The success box, with the job's notices under its line; a job that shows no success box
    // shows its notices alone.
    void ShowSuccess();
    void RevealIfAsked();
    void CloseWindow();
    void Post(MessageId message);

    JobHost& m_host;
    JobServices m_services;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_closed = false;

    bool m_headStart;  // the job was started before this window: its first start only attaches
    std::unique_ptr<JobRun> m_run;
    JobState& m_job;
    QueuedJobSink& m_sink;
    WorkerThread& m_worker;
};

}  // namespace tarnwick
