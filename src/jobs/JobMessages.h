#pragma once
// The process-wide message table. Each registration string maps to one distinct id; the same
// string always gives the same id. The ids are what the work window and the main window post to
// themselves and what a worker posts as its final message.

#include <string_view>

namespace tarnwick {

using MessageId = unsigned int;

MessageId RegisterMessage(std::string_view name);

extern const MessageId UWM_START_ZIP;
extern const MessageId UWM_START_UNPACK;
extern const MessageId UWM_NEED_PASSWORD;
extern const MessageId UWM_WRONG_PASSWORD;
extern const MessageId UWM_JOB_DONE;
extern const MessageId UWM_START_PENDING_JOB;
extern const MessageId UWM_TASKBAR_BUTTON_CREATED;

}  // namespace tarnwick
