/*
 * Builds the masked password dialog and ties it to one JobState. DialogPasswordPrompt makes a
 * fresh dialog for each request, SetOwner points it at the job, and DoModal refreshes the texts
 * before running it. OK copies the typed text into the job's password as UTF-8; Cancel wipes that
 * password. Both empty the entry first, and temporary copies are zero-filled.
 */
#include "jobs/PWDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "jobs/DialogUnits.h"

namespace tarnwick {

CPWDialog::CPWDialog(MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), m_messages(messages) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_firstLine = new QLabel(tr("This file is password protected."), this);
    auto* secondLine = new QLabel(tr("Please enter a password below:"), this);
    m_entry = new QLineEdit(this);
    m_entry->setEchoMode(QLineEdit::Password);
    m_entry->setFixedSize(DialogUnits(*this, 132, 14));
    auto* ok = new QPushButton(tr("OK"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // Enter presses OK; Cancel does not become the default even when it has focus.
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    ok->setFixedSize(DialogUnits(*this, 50, 14));
    cancel->setFixedSize(DialogUnits(*this, 50, 14));
    connect(ok, &QPushButton::clicked, this, &CPWDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CPWDialog::reject);

    // Template 130: two lines of text, the entry, OK at the left and Cancel at the right.
    auto* layout = new QVBoxLayout(this);
    const int margin = HorizontalDialogUnits(*this, 7);
    layout->setContentsMargins(margin, VerticalDialogUnits(*this, 7), margin,
                               VerticalDialogUnits(*this, 7));
    layout->setSpacing(VerticalDialogUnits(*this, 4));
    layout->addWidget(m_firstLine);
    layout->addWidget(secondLine);
    layout->addWidget(m_entry);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int CPWDialog::DoModal() {
    OnInitDialog();
    return exec();
}

void CPWDialog::OnInitDialog() {
    setWindowTitle(tr("Password required"));
    // With no owner, or before any refusal, the first line keeps the constructor's text.
    m_firstLine->setText(m_owner && m_owner->passwordRejected
                             ? tr("You entered the wrong password.")
                             : tr("This file is password protected."));
    m_entry->clear();
    m_entry->setFocus();
}

void CPWDialog::accept() {
    QString typed = m_entry->text();
    m_entry->clear();  // from here on `typed` holds the only reference, so it can be wiped in place
    // An empty entry only shows the reminder: the job's password stays as it was and the dialog
    // still closes as accepted.
    if (typed.isEmpty()) {
        m_messages.ShowPlain(this, tr("Type a password"));
    } else if (m_owner) {
        QByteArray utf8 = typed.toUtf8();
        // The old bytes are zeroed before assign can reuse or free that buffer.
        WipePassword(m_owner->password);
        m_owner->password.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        utf8.fill('\0');
    }
    typed.fill(QChar(u'\0'));
    QDialog::accept();
}

void CPWDialog::reject() {
    m_entry->clear();
    if (m_owner) WipePassword(m_owner->password);
    QDialog::reject();
}

bool DialogPasswordPrompt::Ask(JobState& job, QWidget* parent) {
    CPWDialog prompt(m_messages, parent);
    prompt.SetOwner(&job);
    // True only for OK; the dialog lives on the stack, so each ask starts with an empty entry.
    return prompt.DoModal() == QDialog::Accepted;
}

}  // namespace tarnwick
