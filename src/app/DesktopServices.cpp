/*
 * Points the main window's ShellServices at services this object owns as members. The pointers are
 * valid only while this object lives.
 */
#include "app/DesktopServices.h"

#include "app/EngineWorkers.h"
#include "jobs/LauncherEntryProgress.h"

namespace tarnwick {

DesktopServices::DesktopServices() {
    m_services.jobs.workers = EngineWorkers();
    m_services.jobs.messages = &m_messages;
    m_services.jobs.passwordPrompt = &m_prompt;
    m_services.jobs.reveal = &m_reveal;
    m_services.modernChoosers = &m_modern;
    m_services.classicChoosers = &m_classic;
    // Each call makes a new progress object, owned by the caller.
    m_services.createTaskbar = [] { return std::make_unique<LauncherEntryProgress>(); };
}

}  // namespace tarnwick
