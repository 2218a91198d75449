#pragma once
// The password prompt: a masked entry, OK and Cancel. Its first line says whether an earlier
// password of this job was refused. OK with text stores it in the job; Cancel empties the job's
// password. The typed text is never logged and is cleared from the entry once read.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "jobs/JobServices.h"

namespace tarnwick {

class CPWDialog : public QDialog {
    Q_OBJECT
public:
    CPWDialog(MessageBoxes& messages, QWidget* parent = nullptr);

    // The job whose password this prompt reads and writes; set before DoModal.
    void SetOwner(JobState* job) { m_owner = job; }

    int DoModal();

public slots:
    void accept() override;
    void reject() override;

private:
    void OnInitDialog();

    MessageBoxes& m_messages;
    JobState* m_owner = nullptr;
    QLabel* m_firstLine = nullptr;
    QLineEdit* m_entry = nullptr;
};

// The real prompt behind the work window's PasswordPrompt seam.
class DialogPasswordPrompt : public PasswordPrompt {
public:
    explicit DialogPasswordPrompt(MessageBoxes& messages) : m_messages(messages) {}
    bool Ask(JobState& job, QWidget* parent) override;

private:
    MessageBoxes& m_messages;
};

}  // namespace tarnwick
