#pragma once
// The main window.

#include <QCheckBox>
#include <QDialog>
#include <QString>

namespace tarnwick {

class CVelmoraZipRarDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVelmoraZipRarDlg(QWidget* parent = nullptr);

    // Runs the window until it closes; settings are read when it opens and written when it
    // closes.
    int DoModal();

    QString m_strPendingPath;
    QCheckBox* m_chkShowZip = nullptr;
    QCheckBox* m_chkShowResult = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void OnInitDialog();
    void OnDestroy();
    void OnStartPendingJob();
};

}  // namespace tarnwick
