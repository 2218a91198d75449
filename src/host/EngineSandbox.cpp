#include "host/EngineSandbox.h"

#include <iconv.h>
#include <langinfo.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <mutex>

#include "host/EngineHost.h"
#include "host/SanitizerBuild.h"

namespace tarnwick {
namespace {

// Landlock's file-system rights are consecutive bits from bit 0; each ABI that added some added
// them above the others. Index: the ABI; value: how many rights it knows.
constexpr int kFileSystemRightsByAbi[] = {0, 13, 14, 15, 15, 16};

int LandlockAbi() {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi < 0 ? 0 : static_cast<int>(abi);
}

// Handles every file-system right of the kernel's ABI and allows none: from now on no path can be
// opened, made, removed or run. Descriptors already open stay usable. False without Landlock.
bool CloseFileSystem() {
    const int abi = LandlockAbi();
    if (abi <= 0) return false;
    constexpr int kKnownAbis = std::size(kFileSystemRightsByAbi);
    const int rights = kFileSystemRightsByAbi[abi < kKnownAbis ? abi : kKnownAbis - 1];
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = (std::uint64_t{1} << rights) - 1;
    const long fd = ::syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0);
    if (fd < 0) return false;
    const bool restricted = ::syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    ::close(static_cast<int>(fd));
    return restricted;
}

// What the engines and the C library under them call while the host serves a job: memory, the
// socket to the job (the only descriptor it reads: the archive's bytes come through it), waiting
// and time, and ending. A failed allocation or a fatal glibc check
// may still report on stderr and abort the host itself.
bool AllowEngineCalls(scmp_filter_ctx filter) {
    for (const int call :
         {SCMP_SYS(close), SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise),
          SCMP_SYS(recvfrom), SCMP_SYS(sendmsg), SCMP_SYS(futex), SCMP_SYS(clock_gettime),
          SCMP_SYS(clock_nanosleep), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(rt_sigprocmask),
          SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigreturn), SCMP_SYS(restart_syscall), SCMP_SYS(exit),
          SCMP_SYS(exit_group)}) {
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0) return false;
    }
    // memory may be mapped and protected, never made executable
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)}) {
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
                             SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) != 0) {
            return false;
        }
    }
    // libunarr logs its warnings on stderr; abort signals the process itself only
    const auto self = static_cast<scmp_datum_t>(::getpid());
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(read), 1,
                            SCMP_A0(SCMP_CMP_EQ, kEngineHostSocket)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1,
                            SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(writev), 1,
                            SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                            SCMP_A0(SCMP_CMP_EQ, self)) == 0;
}

bool FilterSystemCalls() {
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) return false;
    const bool loaded = AllowEngineCalls(filter) && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

}  // namespace

bool EngineHostSandboxed() {
    return !kAddressSanitizerBuild;
}

void LoadWhatEnginesLoadLazily() {
    // libunarr, and our engine over it, read RAR 1.5-4.x times as local time. Without $TZ glibc
    // looks at /etc/localtime again at every mktime to see whether it changed; naming that same
    // file in $TZ makes it read the zone once, here
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 1);
    ::tzset();
    // libarchive converts each RAR 5.0 name from UTF-8 to the locale's character set with iconv.
    // The first iconv_open in a process maps glibc's table of conversion modules
    // (gconv-modules.cache), which then stays; the conversion itself is left open for the host's
    // life, so that glibc keeps its module loaded should the character set need one
    ::iconv_open(::nl_langinfo(CODESET), "UTF-8");
}

bool ConfineEngineHost() {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    CloseFileSystem();
    return FilterSystemCalls();
}

void WarnOnceWithoutFileSystemLayer() {
    static std::once_flag warned;
    std::call_once(warned, [] {
        if (EngineHostSandboxed() && LandlockAbi() <= 0) {
            std::fputs(
                "tarnwick: this kernel has no Landlock; engines run under the system-call "
                "filter alone\n",
                stderr);
        }
    });
}

}  // namespace tarnwick
