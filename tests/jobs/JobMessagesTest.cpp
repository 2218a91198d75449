/*
 * Checks that the job messages are distinct ids and that three of them equal what RegisterMessage
 * returns for a given name, matched exactly as written, letter case included.
 */
#include <gtest/gtest.h>

#include <set>

#include "jobs/JobMessages.h"

namespace tarnwick {
namespace {

TEST(JobMessages, EveryMessageHasItsOwnId) {
    const std::set<MessageId> ids = {
        UWM_START_ZIP, UWM_START_UNPACK,      UWM_NEED_PASSWORD,         UWM_WRONG_PASSWORD,
        UWM_JOB_DONE,  UWM_START_PENDING_JOB, UWM_TASKBAR_BUTTON_CREATED};
    // A set drops duplicates, so it holds seven entries only if all seven ids differ.
    EXPECT_EQ(ids.size(), 7u);
}

TEST(JobMessages, RegistrationIsByName) {
    EXPECT_EQ(RegisterMessage("{F5EB690A-8693-4a4d-9CC0-59CCC8DDF141}"), UWM_JOB_DONE);
    EXPECT_EQ(RegisterMessage("{722F2200-F188-4ab6-8D14-2392C9C99A1E}"), UWM_START_PENDING_JOB);
    EXPECT_EQ(RegisterMessage("TaskbarButtonCreated"), UWM_TASKBAR_BUTTON_CREATED);
    // Names are exact: another case is another message.
    EXPECT_NE(RegisterMessage("{f5eb690a-8693-4a4d-9cc0-59ccc8ddf141}"), UWM_JOB_DONE);
}

}  // namespace
}  // namespace tarnwick
