// The output layer on its own: what reaches the disk, and what never does.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "output/DiskWriter.h"
#include "output/FreeSpace.h"
#include "output/OutputFailure.h"
#include "support/TempFolder.h"
#include "support/TreeFiles.h"

namespace tarnwick::testing {
namespace {

namespace fs = std::filesystem;

const PathPolicy kPolicy;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void Write(DiskWriter& writer, const std::string& name, const std::string& content,
           EntryAttributes attributes = {}) {
    auto file = writer.BeginFile(writer.Resolve(name, kPolicy), attributes);
    file->Write(content.data(), content.size());
    file->Commit();
}

OutputStep StepOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const OutputError& error) {
        return error.Failure().step;
    }
    ADD_FAILURE() << "nothing was refused";
    return OutputStep::CreateFile;
}

// The owner's MakeWay here keeps what is in the way as NAME.old. It runs where a kill would
// leave a half-placed file: no temporary name is there to be left behind.
void KeepAsOld(int folder, const std::string& name, const std::string& fullPath, int,
               const WrittenFiles&) {
    if (CanNameUnnamedFiles()) {
        EXPECT_EQ(NamesIn(fs::path(fullPath).parent_path()), std::set<std::string>{name});
    }
    ::renameat(folder, name.c_str(), folder, (name + ".old").c_str());
}

TEST(DiskWriter, AFileTakesItsNameOnlyWhenCommittedAndMovesNothingItself) {
    TempFolder temp;
    std::ofstream(temp / "a.txt") << "before";
    DiskWriter refusing(temp.Path().string());  // without a MakeWay, a name taken is refused
    EXPECT_EQ(StepOf([&] { Write(refusing, "a.txt", "x"); }), OutputStep::CreateFile);
    DiskWriter writer(temp.Path().string(), KeepAsOld);
    {
        auto file = writer.BeginFile(writer.Resolve("a.txt", kPolicy), {});
        file->Write("after", 5);
        // the data waits unnamed, or beside its target under another name
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}),
                  CanNameUnnamedFiles() ? 1 : 2);
        EXPECT_EQ(Read(temp / "a.txt"), "before");
    }  // abandoned: the new data goes, the old file stays
    EXPECT_EQ(Read(temp / "a.txt"), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}), 1);
    Write(writer, "a.txt", "after");
    EXPECT_EQ(Read(temp / "a.txt"), "after");
    EXPECT_EQ(Read(temp / "a.txt.old"), "before");
}

TEST(DiskWriter, LongNamesFitTheirTemporaryName) {
    TempFolder temp;
    DiskWriter writer(temp.Path().string());
    const std::string name(250, 'n');
    Write(writer, name, "x");
    EXPECT_TRUE(fs::exists(temp / name));
}

// What one entry cannot have is refused for that entry, with a cause a person can act on; only
// a failure of the disk as a whole counts as one that every later entry would meet.
TEST(DiskWriter, NamesItCannotTakeAreRefusedWithTheirCause) {
    TempFolder temp;
    fs::create_directory(temp / "existing");
    std::ofstream(temp / "file") << "x";
    DiskWriter writer(temp.Path().string());
    const auto failureOf = [&](const std::string& name) {
        try {
            Write(writer, name, "data");
        } catch (const OutputError& error) {
            return error.Failure();
        }
        ADD_FAILURE() << name << " was not refused";
        return OutputFailure{};
    };
    const std::tuple<std::string, OutputStep, const char*> cases[] = {
        {"../x", OutputStep::UnsafeName, "the name leads outside the destination"},
        {".", OutputStep::EmptyName, "the name names no file or folder"},
        {"", OutputStep::EmptyName, "the name names no file or folder"},
        {std::string(256, 'n'), OutputStep::CreateFile, "File name too long"},
        {"existing", OutputStep::CreateFile, "a folder is in the way"},
        {"file/x.txt", OutputStep::OpenFolder, "a file is in the way"},
    };
    for (const auto& [name, step, reason] : cases) {
        const OutputFailure failure = failureOf(name);
        EXPECT_EQ(failure.step, step) << name;
        EXPECT_EQ(failure.Reason(), reason) << name;
        EXPECT_FALSE(failure.DiskWide()) << name;
    }
    EXPECT_TRUE(fs::is_directory(temp / "existing"));
    EXPECT_TRUE((OutputFailure{OutputStep::WriteFile, "/d/a", ENOSPC, {}}.DiskWide()));
    EXPECT_TRUE((OutputFailure{OutputStep::CreateFile, "/d/a", EROFS, {}}.DiskWide()));
}

TEST(DiskWriter, RestoresTimeAndPermissionsWithoutSetIdBits) {
    TempFolder temp;
    DiskWriter writer(temp.Path().string());
    Write(writer, "d/run.sh", "#!/bin/sh\n", {07755, timespec{1234567890, 500}});
    writer.MakeFolder(writer.Resolve("d", kPolicy), timespec{1000000000, 0});
    writer.Finish();
    struct stat file {};
    ASSERT_EQ(::stat((temp / "d/run.sh").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0755u & ~::umask(::umask(0)));
    EXPECT_EQ(file.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(file.st_mtim.tv_nsec, 500);
    struct stat folder {};
    ASSERT_EQ(::stat((temp / "d").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mtim.tv_sec, 1000000000);  // set after its file
}

TEST(DiskWriter, NeverWritesThroughASymbolicLinkOnDisk) {
    TempFolder temp;
    const fs::path destination = temp / "dest";
    const fs::path outside = temp / "outside";
    fs::create_directories(destination);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, destination / "sub");
    DiskWriter writer(destination.string());
    EXPECT_EQ(StepOf([&] { Write(writer, "sub/x.txt", "x"); }), OutputStep::OpenFolder);
    EXPECT_EQ(StepOf([&] { writer.MakeFolder(writer.Resolve("sub", kPolicy), {}); }),
              OutputStep::OpenFolder);
    EXPECT_TRUE(fs::is_empty(outside));
}

// Folders stay open between files, several at once: each file must still land in the folder its
// name says, whichever folders came between, and names that share a beginning stay apart.
TEST(DiskWriter, EachFileLandsInItsOwnFolderWhateverCameBetween) {
    TempFolder temp;
    DiskWriter writer(temp.Path().string());
    std::map<std::string, std::string> expected;
    const std::vector<std::string> folders = {"a", "a/b", "a/bc", "a/b/c", "ab", "a/b/c/d"};
    for (int round = 0; round < 3; ++round) {
        for (const auto& folder : folders) {
            const std::string name = folder + "/f" + std::to_string(round) + ".txt";
            Write(writer, name, name);
            expected[name] = name;
        }
        // more folders than are kept open, so the first ones must be entered again
        for (int i = 0; i < 20; ++i) {
            const std::string name = "many/m" + std::to_string(i) + "/r" + std::to_string(round);
            Write(writer, name, name);
            expected[name] = name;
        }
    }
    for (const auto& [name, content] : expected) EXPECT_EQ(Read(temp / name), content) << name;
}

// A folder kept open that is replaced on disk by a link to elsewhere: what follows is written in
// the folder the writer entered, or refused, and never through the link.
TEST(DiskWriter, AFolderReplacedByALinkIsNotFollowedLater) {
    TempFolder temp;
    const fs::path destination = temp / "dest";
    const fs::path outside = temp / "outside";
    fs::create_directories(destination);
    fs::create_directories(outside);
    DiskWriter writer(destination.string());
    Write(writer, "sub/deeper/a.txt", "a");
    fs::rename(destination / "sub", temp / "moved");
    fs::create_directory_symlink(outside, destination / "sub");
    for (const char* name : {"sub/deeper/b.txt", "sub/c.txt", "sub/new/d.txt"}) {
        try {
            Write(writer, name, "x");
        } catch (const OutputError&) {
            // refused: the link is in the way
        }
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST(DiskWriter, LinksStayInsideAndNameOnlyFilesThisJobWrote) {
    TempFolder temp;
    std::ofstream(temp / "old.txt") << "old";
    DiskWriter writer(temp.Path().string());
    writer.MakeSymlink(writer.Resolve("a/inside", kPolicy), "../old.txt", {});
    EXPECT_EQ(fs::read_symlink(temp / "a/inside"), "../old.txt");
    EXPECT_EQ(StepOf([&] { writer.MakeSymlink(writer.Resolve("a/l", kPolicy), "../../x", {}); }),
              OutputStep::LinkOutside);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "a/l")));

    const auto refusedSource = [&](const char* source) {
        return StepOf([&] { writer.MakeHardlink(writer.Resolve("h", kPolicy), source, kPolicy); });
    };
    EXPECT_EQ(refusedSource("old.txt"), OutputStep::LinkSource);   // there before the job
    EXPECT_EQ(refusedSource("a/inside"), OutputStep::LinkSource);  // a link, not a file
    EXPECT_EQ(StepOf([&] { writer.CopyFile(writer.Resolve("c", kPolicy), "none", kPolicy, {}); }),
              OutputStep::LinkSource);

    Write(writer, "f.txt", "data");
    writer.MakeHardlink(writer.Resolve("g.txt", kPolicy), "f.txt", kPolicy);
    EXPECT_EQ(fs::hard_link_count(temp / "f.txt"), 2u);
    EXPECT_EQ(writer.CopyFile(writer.Resolve("copy/c.txt", kPolicy), "./f.txt", kPolicy, {}), 4);
    EXPECT_EQ(Read(temp / "copy/c.txt"), "data");
    EXPECT_EQ(fs::hard_link_count(temp / "copy/c.txt"), 1u);
}

std::optional<std::int64_t> ThousandBytesFree(int) {
    return 1000;
}

TEST(FreeSpace, TheProbeGivenElseTheFileSystemAnswers) {
    TempFolder temp;
    const UniqueFd folder(::open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(FreeSpaceIn(folder.Get(), ThousandBytesFree), 1000);
    const auto real = FreeSpaceIn(folder.Get(), nullptr);
    ASSERT_TRUE(real);
    EXPECT_GT(*real, 0);
}

TEST(DiskWriter, CancelCleanUpRemovesOnlyTheEmptyFoldersItMade) {
    TempFolder temp;
    fs::create_directories(temp / "theirs/empty");
    DiskWriter writer(temp.Path().string());
    writer.MakeFolder(writer.Resolve("made/empty/deeper", kPolicy), std::nullopt);
    writer.MakeFolder(writer.Resolve("theirs/empty/mine", kPolicy), std::nullopt);
    Write(writer, "kept/f.txt", "data");
    writer.RemoveEmptyFoldersMade();
    EXPECT_FALSE(fs::exists(temp / "made"));
    EXPECT_FALSE(fs::exists(temp / "theirs/empty/mine"));
    EXPECT_TRUE(fs::is_directory(temp / "theirs/empty"));
    EXPECT_EQ(Read(temp / "kept/f.txt"), "data");
}

}  // namespace
}  // namespace tarnwick::testing
