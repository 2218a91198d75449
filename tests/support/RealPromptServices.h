#pragma once
// The work window's services with the real message boxes and the real password prompt, so a
// test drives them as a person would; the reveal and the main window are fakes.

#include "jobs/JobServices.h"
#include "jobs/PWDialog.h"
#include "jobs/QtMessageBoxes.h"
#include "support/JobFakes.h"

namespace tarnwick::testing {

struct RealPromptServices {
    RealPromptServices() {
        services.messages = &messages;
        services.passwordPrompt = &prompt;
        services.reveal = &reveal;
    }

    QtMessageBoxes messages;
    DialogPasswordPrompt prompt{messages};
    FakeReveal reveal;
    FakeHost host;
    JobServices services;
};

}  // namespace tarnwick::testing
