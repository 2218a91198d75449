// Unpacking on two workers: the tree must be the one a single worker makes, byte for byte, with
// the same modes, times and links, and a cancel must leave nothing behind on either.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/CancellingSink.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "support/TestTrash.h"
#include "support/TreeFiles.h"
#include "zip/UnpackZipWorker.h"

namespace tarnwick::testing {
namespace {

// Everything a person sees of one item: its kind and mode, its time, its bytes or its target.
std::string Describe(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "missing";
    std::string text = std::to_string(status.st_mode) + " " + std::to_string(status.st_mtime);
    if (S_ISLNK(status.st_mode)) return text + " -> " + fs::read_symlink(path).string();
    if (S_ISREG(status.st_mode)) return text + " " + ReadFile(path);
    return text;
}

std::map<std::string, std::string> TreeBelow(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        tree[fs::relative(item.path(), root).string()] = Describe(item.path());
    }
    return tree;
}

void SetTime(const fs::path& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Many small files in folders, an empty one, a file of many blocks, links, an empty folder and
// several modes, packed by Info-ZIP zip with its links kept as links.
fs::path MakeArchive(const TempFolder& temp) {
    const fs::path tree = temp / "tree";
    for (int folder = 0; folder < 8; ++folder) {
        for (int file = 0; file < 40; ++file) {
            const fs::path path =
                tree / ("d" + std::to_string(folder)) / ("f" + std::to_string(file) + ".txt");
            WriteFile(path, std::string(static_cast<std::size_t>(file * folder), 'a' + file % 26));
            fs::permissions(path, file % 3 == 0 ? fs::perms(0755) : fs::perms(0640));
            SetTime(path, 1'600'000'000 + folder * 100 + file);
        }
    }
    std::string big;
    for (long long i = 0; big.size() < (3 << 20); ++i) big += std::to_string(i * 7919) + ' ';
    WriteFile(tree / "d3/big.bin", big);
    WriteFile(tree / "d5/same.txt", "first");
    fs::create_directories(tree / "empty");
    fs::create_symlink("f1.txt", tree / "d2/link");
    fs::create_symlink("../d3/big.bin", tree / "d4/up");
    for (const auto& folder : {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "empty"}) {
        SetTime(tree / folder, 1'500'000'000);
    }
    const fs::path archive = temp / "tree.zip";
    const std::string command =
        "cd '" + temp.Path().string() + "' && zip -qry tree.zip tree >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return archive;
}

struct Outcome {
    std::vector<std::string> errors;
    std::string resultPath;
    bool cancelled;
};

// Unpacks a copy of `archive` in `folder` on `workers` workers; cancels at `cancelAt` (0: never).
Outcome UnpackOn(int workers, const fs::path& archive, const fs::path& folder, int cancelAt) {
    fs::create_directories(folder);
    fs::copy_file(archive, folder / archive.filename());
    JobState job;
    job.sourcePath = (folder / archive.filename()).string();
    CancellingSink sink(job, cancelAt);
    OutputSettings output;
    output.workers = workers;
    UnpackZipWorkerWithOutput(job, sink, output);
    return {job.errors, job.resultPath, job.cancelRequested};
}

TEST(TwoWorkers, UnpackTheTreeOneWorkerUnpacks) {
    const TempFolder temp;
    const fs::path archive = MakeArchive(temp);
    if (archive.empty()) GTEST_SKIP() << "Info-ZIP zip is not installed";
    const Outcome one = UnpackOn(1, archive, temp / "one", 0);
    EXPECT_TRUE(one.errors.empty());
    const auto tree = TreeBelow(temp / "one/tree");
    EXPECT_EQ(tree.size(), TreeBelow(temp / "tree").size());  // nothing left out
    for (const int workers : {2, 3}) {
        const fs::path folder = temp / ("on" + std::to_string(workers));
        const Outcome more = UnpackOn(workers, archive, folder, 0);
        EXPECT_TRUE(more.errors.empty()) << workers;
        EXPECT_EQ(more.resultPath.substr(folder.string().size()),
                  one.resultPath.substr((temp / "one").string().size()));
        EXPECT_EQ(TreeBelow(folder / "tree"), tree) << workers;
    }
}

// Files go to the writing threads by name, so one name met twice is written by one thread in
// archive order: the later entry wins even right after a long first one, and a person's file of
// that name goes to the Trash once.
TEST(TwoWorkers, ANameMetTwiceEndsAsTheLaterEntryLeftIt) {
    const TempFolder temp;
    const fs::path archive = temp / "twice.zip";
    const std::string script =
        "import sys, warnings, zipfile\n"
        "warnings.simplefilter('ignore')\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr('d/twice.txt', 'first' * 2000000)\n"
        "    z.writestr('d/twice.txt', 'second')\n"
        "    for i in range(300): z.writestr('d/f%03d' % i, 'x')\n";
    ASSERT_EQ(std::system(("python3 -c \"" + script + "\" '" + archive.string() + "'").c_str()), 0);
    for (const int workers : {1, 2, 3}) {
        const fs::path folder = temp / ("on" + std::to_string(workers));
        WriteFile(folder / "d/twice.txt", "mine");
        const TestTrash trash(temp / ("trash" + std::to_string(workers)));
        const Outcome run = UnpackOn(workers, archive, folder, 0);
        EXPECT_TRUE(run.errors.empty()) << workers;
        EXPECT_EQ(ReadFile(folder / "d/twice.txt").substr(0, 16), "second") << workers;
        const auto trashed = trash.Content();
        ASSERT_EQ(trashed.size(), 1u) << workers;
        EXPECT_EQ(trashed.begin()->second, "mine") << workers;
        EXPECT_EQ(NamesIn(folder / "d").size(), 301u) << workers;
    }
}

TEST(TwoWorkers, CancelLeavesNothingOnEitherCount) {
    const TempFolder temp;
    const fs::path archive = MakeArchive(temp);
    if (archive.empty()) GTEST_SKIP() << "Info-ZIP zip is not installed";
    for (const int workers : {1, 2}) {
        const fs::path folder = temp / ("cancel" + std::to_string(workers));
        const Outcome run = UnpackOn(workers, archive, folder, 1);
        EXPECT_TRUE(run.cancelled) << workers;
        // the first file's bytes were being read when the cancel came: no file, no folder, no
        // temporary file stays
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"tree.zip"}) << workers;
    }
}

}  // namespace
}  // namespace tarnwick::testing
