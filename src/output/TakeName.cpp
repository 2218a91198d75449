#include "output/TakeName.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "output/OutputFailure.h"

namespace tarnwick {
namespace {

// Two jobs writing the same names take turns; a name still taken after this many rounds is
// being fought over by something that does not stop.
constexpr int kRounds = 100;

}  // namespace

void TakeName(const std::function<bool()>& make, const std::function<void()>& makeWay,
              const std::string& fullPath) {
    for (int round = 0; round < kRounds; ++round) {
        if (make()) return;
        if (errno != EEXIST) RaiseOutputError(OutputStep::CreateFile, fullPath, errno);
        makeWay();
    }
    RaiseOutputError(OutputStep::CreateFile, fullPath, EEXIST);
}

int RenameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat info {};
    if (::fstatat(toFolder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace tarnwick
