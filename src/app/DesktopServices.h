#pragma once
// The real services behind the main window's seams: Qt message boxes, the password prompt, the
// file-manager reveal and launcher-entry progress over D-Bus, both forms of choosers and the
// engines' workers. Owns them for the program's run.

#include "app/Choosers.h"
#include "app/ShellServices.h"
#include "jobs/FileManagerReveal.h"
#include "jobs/PWDialog.h"
#include "jobs/QtMessageBoxes.h"

namespace tarnwick {

class DesktopServices {
public:
    DesktopServices();
    const ShellServices& Services() const { return m_services; }
    // For the end of the program: lets a reveal still waiting on the file manager settle, so a
    // request that fails still opens the folder. Returns at once when none is waiting.
    void FinishPendingReveals() { m_reveal.FinishPendingRequests(); }

private:
    QtMessageBoxes m_messages;
    DialogPasswordPrompt m_prompt{m_messages};
    FileManagerReveal m_reveal;
    ModernChoosers m_modern;
    ClassicChoosers m_classic;
    ShellServices m_services;
};

}  // namespace tarnwick
