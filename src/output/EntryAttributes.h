#pragma once
// What an entry brings to disk besides its data.

#include <sys/types.h>
#include <time.h>

#include <optional>

namespace tarnwick {

struct EntryAttributes {
    // The rwx bits, before the umask. Set-id and sticky bits are never restored.
    mode_t permissions = 0666;
    // Absent: the file keeps the time it was written.
    std::optional<timespec> modified;
};

}  // namespace tarnwick
