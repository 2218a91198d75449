#include "jobs/VelmoraCompact.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>

#include "jobs/BringToFront.h"
#include "jobs/CountSourceSize.h"
#include "jobs/DialogUnits.h"
#include "jobs/EnterKey.h"
#include "jobs/JobEvents.h"
#include "jobs/PathRules.h"

namespace tarnwick {

namespace {

// The job's notices as more lines of a box's text, each ended like an error.
QString NoticeLines(const JobState& job) {
    QString lines;
    for (const std::string& notice : job.notices) {
        lines += QString::fromStdString(notice) + QStringLiteral("\r\n");
    }
    return lines;
}

}  // namespace

CVelmoraCompact::CVelmoraCompact(JobHost& host, const JobServices& services, QWidget* parent,
                                 std::unique_ptr<JobRun> started)
    : QDialog(parent),
      m_host(host),
      m_services(services),
      m_headStart(started != nullptr),
      m_run(started ? std::move(started) : std::make_unique<JobRun>()),
      m_job(m_run->job),
      m_sink(m_run->sink),
      m_worker(m_run->worker) {
    if (!m_headStart) m_sink.AttachTo(*this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_status = new QLabel(QStringLiteral("Static"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CVelmoraCompact::RequestCancel);

    // Template 129: the bar across the top, the status line and Cancel below it.
    m_progress->setFixedSize(DialogUnits(*this, 302, 14));
    m_status->setFixedWidth(HorizontalDialogUnits(*this, 249));
    m_cancel->setFixedSize(DialogUnits(*this, 50, 14));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(HorizontalDialogUnits(*this, 7), VerticalDialogUnits(*this, 9),
                               HorizontalDialogUnits(*this, 7), VerticalDialogUnits(*this, 7));
    layout->setSpacing(VerticalDialogUnits(*this, 5));
    layout->addWidget(m_progress);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status);
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowModality(Qt::ApplicationModal);
}

CVelmoraCompact::~CVelmoraCompact() {
    // Every close path runs after the worker's final message; should one ever not, the worker is
    // asked to stop rather than waited for indefinitely.
    m_job.cancelRequested = true;
    m_worker.Join();
    WipePassword(m_job.password);
}

int CVelmoraCompact::DoModal() {
    // Shown before initialisation, so a refusal there is shown over this window.
    show();
    OnInitDialog();
    if (m_closed) return result();
    return exec();
}

void CVelmoraCompact::OnInitDialog() {
    setWindowTitle(QStringLiteral("Tarnwick 2.0"));
    const std::string ext = ExtensionOf(m_job.sourcePath);
    const std::string name = FileNameOf(m_job.sourcePath);
    const QFontMetrics metrics(m_status->font());
    const std::string fitted =
        FitTextToWidth(name, m_status->width(), [&](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromStdString(text));
        });
    m_status->setText(QString::fromStdString(fitted));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_cancel->setFocus();

    // A job to pack comes from a chooser or "--create-zip": its source may be of any type.
    if (m_job.interactive || m_job.createZip) {
        Post(m_job.createZip ? UWM_START_ZIP : UWM_START_UNPACK);
    } else if (ext == "rar" || ext == "zip") {
        Post(UWM_START_UNPACK);
    } else {
        RefuseWrongType();
    }
}

void CVelmoraCompact::keyPressEvent(QKeyEvent* event) {
    if (!PressFocusedButtonOnEnter(*this, *event)) QDialog::keyPressEvent(event);
}

bool CVelmoraCompact::event(QEvent* event) {
    if (event->type() == ProgressEvent::EventType()) {
        OnProgress(static_cast<ProgressEvent*>(event)->Position());
        return true;
    }
    if (event->type() == JobMessageEvent::EventType()) {
        HandleMessage(static_cast<JobMessageEvent*>(event)->Message());
        return true;
    }
    return QDialog::event(event);
}

void CVelmoraCompact::HandleMessage(MessageId message) {
    if (message == UWM_START_ZIP) {
        OnStartZip();
    } else if (message == UWM_START_UNPACK) {
        OnStartUnpack();
    } else if (message == UWM_JOB_DONE) {
        OnJobDone();
    } else if (message == UWM_NEED_PASSWORD) {
        OnNeedPassword();
    } else if (message == UWM_WRONG_PASSWORD) {
        OnWrongPassword();
    }
}

void CVelmoraCompact::closeEvent(QCloseEvent* event) {
    event->ignore();
    RequestCancel();
}

void CVelmoraCompact::reject() {
    RequestCancel();  // Escape: the window closes only when the job is over
}

void CVelmoraCompact::RequestCancel() {
    m_job.cancelRequested = true;
}

void CVelmoraCompact::OnStartZip() {
    setWindowTitle(tr("Creating ZIP file"));
    CountSourceSize(m_job.sourcePath, m_job, [] { QCoreApplication::processEvents(); });
    if (m_job.cancelRequested) {
        CloseWindow();
        return;
    }
    ResetJobState(m_job);
    m_job.sourceParentPath = SourceParentOf(m_job.sourcePath);
    StartWorker(m_services.workers.createZip);
}

void CVelmoraCompact::OnStartUnpack() {
    if (m_headStart) {
        // The worker runs already: what it reported so far arrives now, in order.
        m_headStart = false;
        setWindowTitle(QStringLiteral("Unpacking"));
        m_sink.AttachTo(*this);
        return;
    }
    const std::string ext = ExtensionOf(m_job.sourcePath);
    ResetJobState(m_job);
    if (ext == "zip") {
        setWindowTitle(tr("Unpacking"));
        StartWorker(m_services.workers.unpackZip);
    } else if (ext == "rar") {
        setWindowTitle(tr("Unpacking"));
        StartWorker(m_services.workers.unpackRar);
    } else {
        RefuseWrongType();
    }
}

void CVelmoraCompact::StartWorker(const JobWorker& worker) {
    // The previous run has posted its final message; Start joins it before the new one begins.
    m_worker.Start([this, worker] { worker(m_job, m_sink); });
}

void CVelmoraCompact::RefuseWrongType() {
    BringToFront(this);
    m_services.messages->ShowError(this, tr("Wrong type of file"));
    CloseWindow();
}

void CVelmoraCompact::OnProgress(int position) {
    // Handled on the GUI thread, so the main window may replace its taskbar object at any time.
    const int shown = std::min(position, m_progress->maximum());
    if (shown <= m_progress->value()) return;
    m_progress->setValue(shown);
    if (TaskbarProgress* taskbar = m_host.Taskbar()) taskbar->SetProgressValue(shown, 100);
}

void CVelmoraCompact::ShowSuccess() {
    QStringList lines;
    if (m_job.interactive) lines << tr("Completed successfully");
    for (const std::string& notice : m_job.notices) lines << QString::fromStdString(notice);
    if (!lines.isEmpty())
        m_services.messages->ShowInformation(this, lines.join(QStringLiteral("\r\n")));
}

void CVelmoraCompact::OnJobDone() {
    m_worker.Join();
    if (TaskbarProgress* taskbar = m_host.Taskbar()) {
        taskbar->SetProgressState(TaskbarState::NoProgress);
    }
    // the run that was cancelled has removed what it left unfinished
    if (m_job.cancelRequested) {
        CloseWindow();
        return;
    }
    if (!m_job.errors.empty()) {
        QString text;
        for (const std::string& error : m_job.errors) {
            text += QString::fromStdString(error) + QStringLiteral("\r\n");
        }
        text += NoticeLines(m_job);
        BringToFront(this);
        m_services.messages->ShowError(this, text);
        CloseWindow();
        return;
    }
    FillProgressBar();
    BringToFront(this);
    ShowSuccess();
    RevealIfAsked();
    CloseWindow();
}

void CVelmoraCompact::FillProgressBar() {
    // Going past the end and back makes the bar show full at once instead of animating to it.
    m_progress->setRange(0, 101);
    m_progress->setValue(101);
    m_progress->setRange(0, 100);
    m_progress->setValue(100);
}

void CVelmoraCompact::RevealIfAsked() {
    if (m_job.createZip) {
        if (m_host.ShowZipInExplorer() && !m_job.zipPath.empty()) {
            m_services.reveal->RevealInExplorer(m_job.zipPath);
        }
    } else if (m_host.ShowResultInExplorer() && !m_job.resultPath.empty()) {
        m_services.reveal->RevealInExplorer(m_job.resultPath);
    }
}

void CVelmoraCompact::OnWrongPassword() {
    m_job.passwordRejected = true;
    Post(UWM_NEED_PASSWORD);
}

void CVelmoraCompact::OnNeedPassword() {
    m_worker.Join();
    BringToFront(this);
    if (m_services.passwordPrompt->Ask(m_job, this)) {
        Post(UWM_START_UNPACK);
    } else {
        CloseWindow();
    }
    m_job.passwordRejected = true;
}

void CVelmoraCompact::CloseWindow() {
    m_closed = true;
    done(Rejected);
}

void CVelmoraCompact::Post(MessageId message) {
    QCoreApplication::postEvent(this, new JobMessageEvent(message));
}

}  // namespace tarnwick
