#pragma once
// The main window: two framed groups of big image buttons (unpack a ZIP or RAR archive; create a
// ZIP from a file or a folder), the two check boxes that ask for the result in the file manager,
// and a tip. A button asks for its path and runs the job in a work window; a path from the
// command line is unpacked (or, after --create-zip, packed) at once and the window then closes
// itself.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "app/Artwork.h"
#include "app/CaptionGroupBox.h"
#include "app/ShellServices.h"
#include "app/WindowPlacement.h"
#include "jobs/JobRun.h"

namespace tarnwick {

class CVelmoraZipRarDlg : public QDialog, public JobHost {
    Q_OBJECT
public:
    explicit CVelmoraZipRarDlg(const ShellServices& services, QWidget* parent = nullptr);
    ~CVelmoraZipRarDlg() override;

    // Runs the window until it closes; settings are read when it opens and written when it
    // closes.
    int DoModal();

    // What the work window reads of this window.
    TaskbarProgress* Taskbar() override { return m_pTaskbarList.get(); }
    bool ShowZipInExplorer() const override;
    bool ShowResultInExplorer() const override;

    QString m_strPendingPath;
    // The pending path is a file or folder to pack ("--create-zip"), not an archive to unpack.
    bool m_bPendingCreateZip = false;
    // The pending path's job when it was started before this window was made; null otherwise.
    std::unique_ptr<JobRun> m_pendingRun;

protected:
    bool event(QEvent* event) override;
    // Files and folders dropped on the window run the jobs their buttons would run.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    QPushButton* MakeImageButton(const QString& name, const QString& image, int height,
                                 const QString& accessibleText);
    void OnInitDialog();
    // Shows the window at its stored place, or where dialogs open without one, on a screen of
    // today's layout and no larger than that screen's available area.
    void PlaceAndShow(const std::optional<WindowPlacement>& placement);
    // Sizes the window to its contents, or to `area` (frame included) when they do not fit.
    void FitInto(const QRect& area);
    void OnDestroy();
    void OnStartPendingJob();
    void OnTaskbarButtonCreated();
    void OnUnpackZip();
    void OnUnpackRar();
    void OnZipFile();
    void OnZipFolder();

    Choosers& CurrentChoosers();
    void RunCommand(const QString& path, const QString& noPathMessage, bool createZip);
    // `started`: the job for `path`, already running (then `interactive` and `createZip` are its
    // own), or null to start one.
    void RunJob(const QString& path, bool interactive, bool createZip,
                std::unique_ptr<JobRun> started = nullptr);
    void RunDroppedJobs(const QList<QUrl>& urls);

    ShellServices m_services;
    ProgramIconReading m_programIcon;  // decoded while the window is made
    bool m_nShowZipInExplorer = true;
    bool m_nShowResultInExplorer = true;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_stcTipIcon = nullptr;
    CaptionGroupBox* m_grpUnpack = nullptr;
    CaptionGroupBox* m_grpCreate = nullptr;
    CaptionGroupBox* m_grpTip = nullptr;
    QPushButton* m_btnUnpackZip = nullptr;
    QPushButton* m_btnUnpackRar = nullptr;
    QPushButton* m_btnZipFile = nullptr;
    QPushButton* m_btnZipFolder = nullptr;
    bool m_bWin7OrLater = false;
    QString m_strLastFolder;
    QCheckBox* m_chkShowZip = nullptr;
    QCheckBox* m_chkShowResult = nullptr;
    std::unique_ptr<TaskbarProgress> m_pTaskbarList;
};

}  // namespace tarnwick
