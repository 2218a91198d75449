#include "jobs/JobMessages.h"

#include <map>
#include <mutex>
#include <string>

namespace tarnwick {

namespace {

// Registered ids start where the platform's own registered messages would, well clear of any
// fixed message number.
constexpr MessageId kFirstRegisteredId = 0xC000;

}  // namespace

MessageId RegisterMessage(std::string_view name) {
    // Function-local statics: the table exists before any other file's static initialisation
    // registers a message.
    static std::mutex mutex;
    static std::map<std::string, MessageId, std::less<>> table;
    std::lock_guard lock(mutex);
    if (auto it = table.find(name); it != table.end()) return it->second;
    const MessageId id = kFirstRegisteredId + static_cast<MessageId>(table.size());
    table.emplace(std::string(name), id);
    return id;
}

const MessageId UWM_START_ZIP = RegisterMessage("{09F55B20-7E93-4d68-81FF-A6851FD67121}");
const MessageId UWM_START_UNPACK = RegisterMessage("{14D294B7-6745-4926-84D3-AD9C3C513901}");
const MessageId UWM_NEED_PASSWORD = RegisterMessage("{31C65BB0-7DFB-4c61-800F-08EA7DB3C6CC}");
const MessageId UWM_WRONG_PASSWORD = RegisterMessage("{C703967E-8EB8-44fc-BBC3-23FE5563A0BD}");
const MessageId UWM_JOB_DONE = RegisterMessage("{F5EB690A-8693-4a4d-9CC0-59CCC8DDF141}");
const MessageId UWM_START_PENDING_JOB = RegisterMessage("{722F2200-F188-4ab6-8D14-2392C9C99A1E}");
const MessageId UWM_TASKBAR_BUTTON_CREATED = RegisterMessage("TaskbarButtonCreated");

}  // namespace tarnwick
