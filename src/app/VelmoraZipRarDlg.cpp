#include "app/VelmoraZipRarDlg.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "app/ProfileStore.h"
#include "app/WindowPlacement.h"
#include "jobs/JobEvents.h"

namespace tarnwick {

namespace {

const QString kPlacementEntry = QStringLiteral("WP");
const QString kShowZipEntry = QStringLiteral("ShowInExplorer");
const QString kShowResultEntry = QStringLiteral("ShowResultInExplorer");

}  // namespace

CVelmoraZipRarDlg::CVelmoraZipRarDlg(QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    m_chkShowZip = new QCheckBox(tr("Show me the ZIP in windows explorer when it's done"), this);
    m_chkShowResult =
        new QCheckBox(tr("Show me the result in windows explorer when it's done"), this);
    layout->addWidget(m_chkShowZip);
    layout->addWidget(m_chkShowResult);
}

int CVelmoraZipRarDlg::DoModal() {
    OnInitDialog();
    const int result = exec();
    OnDestroy();
    return result;
}

void CVelmoraZipRarDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("Tarnwick 2.0"));
    if (!m_strPendingPath.isEmpty()) {
        QCoreApplication::postEvent(this, new JobMessageEvent(UWM_START_PENDING_JOB));
    }
    ProfileStore store(QCoreApplication::applicationName());
    const auto placement =
        WindowPlacement::FromBytes(store.GetProfileBinary(kSettingsSection, kPlacementEntry));
    if (placement) {
        ApplyWindowPlacement(*this, *placement);
    } else {
        showNormal();
    }
    m_chkShowZip->setChecked(ReadCheckBoxSetting(store, kShowZipEntry));
    m_chkShowResult->setChecked(ReadCheckBoxSetting(store, kShowResultEntry));
}

void CVelmoraZipRarDlg::OnDestroy() {
    ProfileStore store(QCoreApplication::applicationName());
    store.WriteProfileBinary(kSettingsSection, kPlacementEntry,
                             CaptureWindowPlacement(*this).ToBytes());
    WriteCheckBoxSetting(store, kShowZipEntry, m_chkShowZip->checkState() != Qt::Unchecked);
    WriteCheckBoxSetting(store, kShowResultEntry, m_chkShowResult->checkState() != Qt::Unchecked);
}

bool CVelmoraZipRarDlg::event(QEvent* event) {
    if (event->type() == JobMessageEvent::EventType() &&
        static_cast<JobMessageEvent*>(event)->Message() == UWM_START_PENDING_JOB) {
        OnStartPendingJob();
        return true;
    }
    return QDialog::event(event);
}

void CVelmoraZipRarDlg::OnStartPendingJob() {
    // The work window runs the command-line job here; whatever happened, the program then ends.
    reject();
}

}  // namespace tarnwick
