/*
 * Builds and runs the main window: two framed groups of image buttons that start an unpack or a
 * ZIP creation, a tip frame, and two check boxes whose states are kept per user. DoModal calls
 * OnInitDialog, exec and OnDestroy in that order. OnInitDialog restores the stored placement and
 * check boxes and posts the pending-job and launcher-entry events; OnDestroy writes the placement
 * and check boxes back. Every job, whether it comes from a button, a drop or the command line,
 * goes through RunJob, which runs a CVelmoraCompact work window modally over this one. A job given
 * at start-up runs from its posted event, and the window then closes itself.
 */
#include "app/VelmoraZipRarDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "app/DroppedJobs.h"
#include "app/ProfileStore.h"
#include "app/ScreenFit.h"
#include "app/Translations.h"
#include "app/WindowPlacement.h"
#include "jobs/DialogUnits.h"
#include "jobs/EnterKey.h"
#include "jobs/JobEvents.h"
#include "jobs/VelmoraCompact.h"

namespace tarnwick {

namespace {

// Entry names in the per-user settings file; renaming them loses what users have stored.
const QString kPlacementEntry = QStringLiteral("WP");
const QString kShowZipEntry = QStringLiteral("ShowInExplorer");
const QString kShowResultEntry = QStringLiteral("ShowResultInExplorer");

// The image buttons' look: a light raised tile that lights up under the pointer.
const QString kButtonStyle = QStringLiteral(
    "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, "
    "stop:1 #eef1f5); border: 1px solid #b9c0cb; border-radius: 6px; }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, "
    "stop:1 #e2ecfa); border-color: #6f9bd8; }"
    "QPushButton:pressed { background: #dbe5f3; }"
    "QPushButton:focus { border: 2px solid #6f9bd8; }");

// Only the captions of the frames are bold.
void UnboldContents(QWidget& group) {
    // findChildren searches every level below the frame by default, so each label, button and
    // check box inside gets a regular font.
    for (QWidget* child : group.findChildren<QWidget*>()) {
        QFont font = child->font();
        font.setBold(false);
        child->setFont(font);
    }
}

// A button's image, its words in the language in use where it was drawn in that language.
QString ButtonImage(const QString& image) {
    const QString translated = QStringLiteral(":/tarnwick/%1-%2.png").arg(image, LanguageInUse());
    // With the language "de" this looks for :/tarnwick/unpack-zip-de.png and falls back to
    // unpack-zip.png when that image is absent; English always takes the plain image.
    if (!LanguageInUse().isEmpty() && QFile::exists(translated)) return translated;
    return QStringLiteral(":/tarnwick/%1.png").arg(image);
}

QLabel* MakeText(const QString& text, QWidget* parent, bool wrap = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    return label;
}

}  // namespace

CVelmoraZipRarDlg::CVelmoraZipRarDlg(const ShellServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    InitTarnwickArtwork();
    // These flags give a title bar with system menu, minimise and close buttons, but no maximise
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // A placeholder title; OnInitDialog sets the real one before the window is shown.
    setWindowTitle(QStringLiteral("Dialog"));
    setAcceptDrops(true);
    BuildControls();
}

CVelmoraZipRarDlg::~CVelmoraZipRarDlg() = default;

QPushButton* CVelmoraZipRarDlg::MakeImageButton(const QString& name, const QString& image,
                                                int height, const QString& accessibleText) {
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setIcon(QIcon(ButtonImage(image)));
    button->setIconSize(QSize(229, height));
    button->setAccessibleName(accessibleText);
    button->setToolTip(accessibleText);
    // The button takes the larger of 166×36 dialog units and the image plus 8 pixels on each side
    // and 6 above and below. For example, a 35-pixel image needs at least 245×47.
    button->setFixedSize(DialogUnits(*this, 166, 36).expandedTo(QSize(229 + 16, height + 12)));
    button->setStyleSheet(kButtonStyle);
    // Not auto-default, so gaining focus does not make a button the dialog's default; Enter is
    // handled in keyPressEvent.
    button->setAutoDefault(false);
    return button;
}

void CVelmoraZipRarDlg::BuildControls() {
    m_grpUnpack = new CaptionGroupBox(tr("Unpack ZIP or RAR file"), QColor(50, 120, 60), this);
    m_grpCreate = new CaptionGroupBox(tr("Create ZIP"), QColor(90, 100, 220), this);
    m_grpTip = new CaptionGroupBox(tr("Tip"), QColor(100, 100, 30), this);

    m_btnUnpackZip = MakeImageButton(QStringLiteral("m_btnUnpackZip"), QStringLiteral("unpack-zip"),
                                     35, tr("Unpack ZIP file"));
    m_btnUnpackRar = MakeImageButton(QStringLiteral("m_btnUnpackRar"), QStringLiteral("unpack-rar"),
                                     35, tr("Unpack RAR file"));
    m_btnZipFile = MakeImageButton(QStringLiteral("m_btnZipFile"), QStringLiteral("zip-file"), 36,
                                   tr("Create ZIP from file"));
    m_btnZipFolder = MakeImageButton(QStringLiteral("m_btnZipFolder"), QStringLiteral("zip-folder"),
                                     36, tr("Create ZIP from folder"));
    m_chkShowZip = new QCheckBox(tr("Show me the ZIP in windows explorer when it's done"), this);
    m_chkShowZip->setObjectName(QStringLiteral("m_chkShowZip"));
    m_chkShowResult =
        new QCheckBox(tr("Show me the result in windows explorer when it's done"), this);
    m_chkShowResult->setObjectName(QStringLiteral("m_chkShowResult"));
    m_stcTipIcon = new QLabel(this);
    // Fixed at 32×32, the size of the pixmap OnInitDialog sets.
    m_stcTipIcon->setFixedSize(32, 32);

    const int gap = VerticalDialogUnits(*this, 5);
    auto* unpack = new QVBoxLayout(m_grpUnpack);
    unpack->setSpacing(gap);
    unpack->addWidget(
        MakeText(tr("Click one of these buttons and select a file to unpack"), m_grpUnpack));
    unpack->addWidget(m_btnUnpackZip, 0, Qt::AlignHCenter);
    unpack->addWidget(m_btnUnpackRar, 0, Qt::AlignHCenter);
    unpack->addWidget(m_chkShowResult);

    auto* create = new QVBoxLayout(m_grpCreate);
    create->setSpacing(gap);
    create->addWidget(MakeText(
        tr("Click one of these buttons to create a ZIP from a file or folder"), m_grpCreate));
    create->addWidget(m_btnZipFile, 0, Qt::AlignHCenter);
    create->addWidget(m_btnZipFolder, 0, Qt::AlignHCenter);
    create->addWidget(m_chkShowZip);

    auto* tip = new QHBoxLayout(m_grpTip);
    // Stretch 1 gives the wrapping text all the spare width, so the icon keeps its 32 pixels at
    // the right.
    tip->addWidget(MakeText(tr("If you see a file with this image, you only have to "
                               "double-click it to unpack the file"),
                            m_grpTip, true),
                   1);
    tip->addWidget(m_stcTipIcon, 0, Qt::AlignVCenter);

    // Runs after every child has been put in its frame, so none is missed.
    for (CaptionGroupBox* group : {m_grpUnpack, m_grpCreate, m_grpTip}) UnboldContents(*group);

    // The groups keep their designed size inside a scroll area, which shows scroll bars only
    // when the window must be smaller than that to fit its screen.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    const int margin = HorizontalDialogUnits(*this, 7);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(VerticalDialogUnits(*this, 4));
    layout->addWidget(m_grpUnpack);
    layout->addWidget(m_grpCreate);
    layout->addWidget(m_grpTip);
    // SetFixedSize holds the content at its size hint, so the scroll area shows bars instead of
    // squeezing the groups.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes no focus, so Tab moves only among the buttons and check boxes.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // The order of the controls in the window's template, which is also its tab order.
    setTabOrder(m_btnUnpackZip, m_btnZipFile);
    // Each call puts the second control after the first. Tab then goes: unpack ZIP, ZIP from file,
    // ZIP from folder, show ZIP, unpack RAR, show result.
    setTabOrder(m_btnZipFile, m_btnZipFolder);
    setTabOrder(m_btnZipFolder, m_chkShowZip);
    setTabOrder(m_chkShowZip, m_btnUnpackRar);
    setTabOrder(m_btnUnpackRar, m_chkShowResult);

    // The check boxes need no handler: ShowZipInExplorer, ShowResultInExplorer and OnDestroy read
    // their states when needed.
    connect(m_btnUnpackZip, &QPushButton::clicked, this, &CVelmoraZipRarDlg::OnUnpackZip);
    connect(m_btnUnpackRar, &QPushButton::clicked, this, &CVelmoraZipRarDlg::OnUnpackRar);
    connect(m_btnZipFile, &QPushButton::clicked, this, &CVelmoraZipRarDlg::OnZipFile);
    connect(m_btnZipFolder, &QPushButton::clicked, this, &CVelmoraZipRarDlg::OnZipFolder);
}

// OnInitDialog runs before exec, so its posted events wait in the queue until exec's loop delivers
// them after the window is shown. OnDestroy runs after exec returns, once the window has closed.
int CVelmoraZipRarDlg::DoModal() {
    OnInitDialog();
    const int result = exec();
    OnDestroy();
    return result;
}

void CVelmoraZipRarDlg::OnInitDialog() {
    // The emblem is the application's, so the work window and the boxes show it too.
    QApplication::setWindowIcon(m_programIcon.Icon());
    m_stcTipIcon->setPixmap(QIcon(QStringLiteral(":/tarnwick/tip.png")).pixmap(32, 32));
    // The desktop's own file dialogs are always there; the classic ones stay for the fallback.
    m_bWin7OrLater = true;
    setWindowTitle(QStringLiteral("Tarnwick 2.0"));
    if (!m_strPendingPath.isEmpty()) {
        // Posted rather than run here: the job starts only from exec's event loop, after the
        // window has been placed and shown.
        QCoreApplication::postEvent(this, new JobMessageEvent(UWM_START_PENDING_JOB));
    }
    // A store over the per-user settings file; OnDestroy opens its own again.
    ProfileStore store(QCoreApplication::applicationName());
    // An absent entry, or one that is not binary, reaches FromBytes as an empty array.
    PlaceAndShow(
        WindowPlacement::FromBytes(store.GetProfileBinary(kSettingsSection, kPlacementEntry)));
    // Once shown, the window has its launcher entry.
    QCoreApplication::postEvent(this, new JobMessageEvent(UWM_TASKBAR_BUTTON_CREATED));
    m_nShowZipInExplorer = ReadCheckBoxSetting(store, kShowZipEntry);
    m_chkShowZip->setChecked(m_nShowZipInExplorer);
    m_nShowResultInExplorer = ReadCheckBoxSetting(store, kShowResultEntry);
    m_chkShowResult->setChecked(m_nShowResultInExplorer);
    // Focus starts on the first control of the tab order.
    m_btnUnpackZip->setFocus();
}

void CVelmoraZipRarDlg::PlaceAndShow(const std::optional<WindowPlacement>& placement) {
    const QList<QRect> areas = AvailableAreas();
    // NormalRectOf may give no rectangle even for a stored placement. The window is then fitted as
    // if nothing were stored, but the placement is still applied.
    const auto stored = placement ? NormalRectOf(*placement) : std::nullopt;
    // AreaForWindow needs at least one area, so with no screen listed the window is not fitted
    // here.
    if (!areas.isEmpty()) {
        // Without a stored place the window opens where the pointer is, as dialogs do.
        FitInto(AreaForWindow(stored ? *stored : QRect(QCursor::pos(), QSize(1, 1)), areas));
    }
    if (placement) {
        ApplyWindowPlacement(*this, *placement, areas);
    } else {
        showNormal();
    }
    // Moved to a screen with less room (another monitor, another scale), it fits itself again.
    connect(windowHandle(), &QWindow::screenChanged, this,
            [this](QScreen* screen) { FitInto(screen->availableGeometry()); });
}

void CVelmoraZipRarDlg::FitInto(const QRect& area) {
    // The frame is the title bar and borders. For example, a frame geometry of 1090×760 around a
    // 1080×730 client area gives 10×30.
    QSize frame = frameGeometry().size() - geometry().size();
    // Before the window manager has framed the window its frame is unknown: leave room for a
    // title bar, so a window as tall as the screen does not end below it.
    if (frame.isNull()) frame.setHeight(style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QSize room = area.size() - frame;
    const QSize content = m_scroll->widget()->sizeHint();
    QSize size = content.boundedTo(room);
    // A scroll bar takes its room from the other direction.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Example: content of 400×900 in a room of 1000×700 gives 400×700. The height was cut, so the
    // width becomes min(400 + bar, 1000), which is 416 with a 16-pixel bar.
    if (size.height() < content.height()) {
        size.setWidth(std::min(content.width() + bar, room.width()));
    }
    // Checked after the width may have grown, so a cut in both directions leaves room for both
    // bars.
    if (size.width() < content.width()) {
        size.setHeight(std::min(content.height() + bar, room.height()));
    }
    // A fixed size keeps the user from resizing the window; a later screen change calls FitInto
    // again.
    setFixedSize(size);
}

void CVelmoraZipRarDlg::OnDestroy() {
    ProfileStore store(QCoreApplication::applicationName());
    store.WriteProfileBinary(kSettingsSection, kPlacementEntry,
                             CaptureWindowPlacement(*this).ToBytes());
    // Any state other than unchecked counts as checked, the same as ShowZipInExplorer.
    WriteCheckBoxSetting(store, kShowZipEntry, m_chkShowZip->checkState() != Qt::Unchecked);
    WriteCheckBoxSetting(store, kShowResultEntry, m_chkShowResult->checkState() != Qt::Unchecked);
}

void CVelmoraZipRarDlg::keyPressEvent(QKeyEvent* event) {
    // Enter presses the focused button. Every other key, and Enter when PressFocusedButtonOnEnter
    // does not take it, goes to QDialog, where Escape rejects.
    if (!PressFocusedButtonOnEnter(*this, *event)) QDialog::keyPressEvent(event);
}

bool CVelmoraZipRarDlg::event(QEvent* event) {
    // Only the two posted messages are taken here; every other event, including other job
    // messages, goes on to QDialog.
    if (event->type() == JobMessageEvent::EventType()) {
        const MessageId message = static_cast<JobMessageEvent*>(event)->Message();
        if (message == UWM_START_PENDING_JOB) {
            OnStartPendingJob();
            return true;
        }
        if (message == UWM_TASKBAR_BUTTON_CREATED) {
            OnTaskbarButtonCreated();
            return true;
        }
    }
    return QDialog::event(event);
}

bool CVelmoraZipRarDlg::ShowZipInExplorer() const {
    return m_chkShowZip->checkState() != Qt::Unchecked;
}

bool CVelmoraZipRarDlg::ShowResultInExplorer() const {
    return m_chkShowResult->checkState() != Qt::Unchecked;
}

void CVelmoraZipRarDlg::OnTaskbarButtonCreated() {
    // With no maker in the services, no progress object is made and m_pTaskbarList keeps its
    // value.
    if (!m_bWin7OrLater || !m_services.createTaskbar) return;
    m_pTaskbarList = m_services.createTaskbar();
}

void CVelmoraZipRarDlg::OnStartPendingJob() {
    // A run started early is handed over with its job already set. The job is not interactive,
    // since its path came from the command line.
    RunJob(m_strPendingPath, false, m_bPendingCreateZip, std::move(m_pendingRun));
    reject();  // whatever happened, the program ends with the job
}

Choosers& CVelmoraZipRarDlg::CurrentChoosers() {
    // The set that m_bWin7OrLater selects must be non-null in the services, since it is
    // dereferenced without a check.
    return m_bWin7OrLater ? *m_services.modernChoosers : *m_services.classicChoosers;
}

void CVelmoraZipRarDlg::OnUnpackZip() {
    // The chooser's path, or an empty one, goes straight to RunCommand, which decides what
    // happens.
    RunCommand(CurrentChoosers().ChooseArchive(this, ArchiveKind::Zip), tr("No file selected"),
               false);
}

void CVelmoraZipRarDlg::OnUnpackRar() {
    RunCommand(CurrentChoosers().ChooseArchive(this, ArchiveKind::Rar), tr("No file selected"),
               false);
}

void CVelmoraZipRarDlg::OnZipFile() {
    RunCommand(CurrentChoosers().ChooseFile(this), tr("No file selected"), true);
}

void CVelmoraZipRarDlg::OnZipFolder() {
    // m_strLastFolder is passed to the folder chooser; it is not updated here.
    RunCommand(CurrentChoosers().ChooseFolder(this, m_strLastFolder), tr("No folder selected"),
               true);
}

void CVelmoraZipRarDlg::RunCommand(const QString& path, const QString& noPathMessage,
                                   bool createZip) {
    // A chooser giving no path shows the message and starts nothing.
    if (path.isEmpty()) {
        m_services.jobs.messages->ShowError(this, noPathMessage);
        return;
    }
    RunJob(path, true, createZip);
}

void CVelmoraZipRarDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted; any other drag is left refused.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CVelmoraZipRarDlg::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    // The jobs run once the drop is over, so the file manager that dragged is not kept waiting
    // for as long as their work windows are open.
    const QList<QUrl> urls = event->mimeData()->urls();
    // The lambda keeps its own copy of the URL list, because the drop's mime data belongs to the
    // event and lasts only while it is being handled.
    QMetaObject::invokeMethod(
        this, [this, urls] { RunDroppedJobs(urls); }, Qt::QueuedConnection);
}

void CVelmoraZipRarDlg::RunDroppedJobs(const QList<QUrl>& urls) {
    const std::vector<DroppedJob> jobs = JobsForDrop(urls);
    // Nothing the choosers could have given, as when a chooser gives no path.
    if (jobs.empty()) m_services.jobs.messages->ShowError(this, tr("No file selected"));
    // Jobs run one after another: RunJob returns only when the job's work window has closed.
    for (const DroppedJob& job : jobs) RunJob(job.path, true, job.createZip);
}

void CVelmoraZipRarDlg::RunJob(const QString& path, bool interactive, bool createZip,
                               std::unique_ptr<JobRun> started) {
    // A started run already carries its job, so the path and flags are set only for a fresh
    // window; the window is given the run.
    const bool running = started != nullptr;
    CVelmoraCompact window(*this, m_services.jobs, this, std::move(started));
    if (!running) {
        window.Job().sourcePath = path.toStdString();
        window.Job().interactive = interactive;
        window.Job().createZip = createZip;
    }
    // Modal: this returns when the job's window closes, and the local window is destroyed when
    // RunJob ends.
    window.DoModal();
}

}  // namespace tarnwick
