// A decoder takes no more memory than its entry's content needs: a small LZMA entry whose
// properties ask for a 4 GiB dictionary unpacks within a small address space.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/SanitizerBuild.h"
#include "support/AddressSpace.h"
#include "zip/RecordedZipJob.h"

namespace tarnwick::testing {
namespace {

std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The job runs in a child process limited to 256 MiB of address space on top of what it holds,
// threads and all; the entry's 2,050 bytes come out whole.
TEST(DecoderMemoryTest, AnLzmaDictionaryLargerThanItsContentFitsInASmallAddressSpace) {
    if (kAddressSanitizerBuild) {
        GTEST_SKIP() << "this build's sanitizer cannot run under an address-space limit";
    }
    TempFolder temp;
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += "a dictionary far larger than its content\n";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t limit = AddressSpaceInUse() + (rlim_t(256) << 20);
        const rlimit space{limit, limit};
        if (::setrlimit(RLIMIT_AS, &space) != 0) ::_exit(2);
        const auto run = UnpackFixture("lzma-4gib-dictionary.zip", temp.Path());
        for (const auto& error : run->job.errors) std::fprintf(stderr, "%s\n", error.c_str());
        ::_exit(run->job.errors.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(Content(temp / "data.txt"), expected);
}

}  // namespace
}  // namespace tarnwick::testing
