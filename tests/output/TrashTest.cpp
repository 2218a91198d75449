// Setting a person's file aside: into the trash of its file system, with a .trashinfo a file
// manager can restore it from, else beside it; never through a link, never over another file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "output/OutputFailure.h"
#include "output/Trash.h"
#include "output/UniqueFd.h"
#include "support/TempFolder.h"
#include "support/TestTrash.h"
#include "support/TmpfsMount.h"
#include "support/TreeFiles.h"

namespace tarnwick::testing {
namespace {

// O_DIRECTORY makes the open fail on anything but a folder.
UniqueFd OpenFolder(const fs::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd OpenFile(const fs::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// The space and the two UTF-8 bytes of "ü" in the name show how the trash record encodes a path.
TEST(TrashTest, MovesAFileIntoTheHomeTrashWithWhatRestoresIt) {
    TempFolder temp;
    const TestTrash trash(temp / "data");
    WriteFile(temp / "out" / "a b \xC3\xBC.txt", "MY PRECIOUS EDITS");
    const UniqueFd out = OpenFolder(temp / "out");

    // SetAside works on a name inside an open folder; the full path is only used for the record
    // and the result.
    const SetAsideFile moved =
        SetAside(out.Get(), "a b \xC3\xBC.txt", (temp / "out" / "a b \xC3\xBC.txt").string());

    EXPECT_TRUE(moved.inTrash);
    EXPECT_EQ(moved.originalPath, (temp / "out" / "a b \xC3\xBC.txt").string());
    EXPECT_EQ(moved.newPath, (trash.Files() / "a b \xC3\xBC.txt").string());
    EXPECT_FALSE(fs::exists(temp / "out" / "a b \xC3\xBC.txt"));
    EXPECT_EQ(ReadFile(moved.newPath), "MY PRECIOUS EDITS");
    const std::string info = ReadFile(trash.Info() / "a b \xC3\xBC.txt.trashinfo");
    // Spaces and non-ASCII bytes are percent-encoded byte by byte: " " becomes %20 and C3 BC
    // becomes %C3%BC. The deletion date has no zone, and only its shape is checked because the
    // moment varies.
    const std::regex expected("\\[Trash Info\\]\nPath=" + (temp / "out").string() +
                              "/a%20b%20%C3%BC.txt\n"
                              "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    EXPECT_TRUE(std::regex_match(info, expected)) << info;
}

// The first file keeps its name in the trash and the second becomes "notes (2).txt", each with a
// matching .trashinfo.
TEST(TrashTest, ASecondFileOfTheSameNameGetsANameOfItsOwn) {
    TempFolder temp;
    const TestTrash trash(temp / "data");
    for (const char* content : {"first", "second"}) {
        WriteFile(temp / "out" / "notes.txt", content);
        // The folder is reopened each round because the file at that name is new.
        const UniqueFd out = OpenFolder(temp / "out");
        SetAside(out.Get(), "notes.txt", (temp / "out" / "notes.txt").string());
    }
    EXPECT_EQ(trash.Content(), (std::map<std::string, std::string>{{"notes.txt", "first"},
                                                                   {"notes (2).txt", "second"}}));
    EXPECT_EQ(NamesIn(trash.Info()),
              (std::set<std::string>{"notes.txt.trashinfo", "notes (2).txt.trashinfo"}));
}

TEST(TrashTest, ALinkIsMovedItselfAndItsTargetStays) {
    TempFolder temp;
    const TestTrash trash(temp / "data");
    WriteFile(temp / "elsewhere.txt", "kept");
    fs::create_directory(temp / "out");
    fs::create_symlink(temp / "elsewhere.txt", temp / "out" / "link");
    const UniqueFd out = OpenFolder(temp / "out");

    const SetAsideFile moved = SetAside(out.Get(), "link", (temp / "out" / "link").string());

    // symlink_status looks at the moved entry itself, not at what it points to.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(moved.newPath)));
    EXPECT_EQ(ReadFile(temp / "elsewhere.txt"), "kept");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "out" / "link")));
}

// A home trash that cannot be made (a file where its folder should be) on the file's own file
// system: the file stays beside, renamed, and never replaces another.
TEST(TrashTest, WithoutATrashTheFileIsKeptBesideUnderANameOfItsOwn) {
    // The suffix goes before the extension, but a name without one, or starting with its only dot
    // as in ".bashrc", takes the suffix at the end.
    struct Case {
        const char* name;
        const char* keptFirst;
        const char* keptSecond;
    } cases[] = {
        {"notes.txt", "notes (older copy).txt", "notes (older copy 2).txt"},
        {"README", "README (older copy)", "README (older copy 2)"},
        {".bashrc", ".bashrc (older copy)", ".bashrc (older copy 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const TestTrash trash(temp / "data");
        // A plain file where the trash folder would be, so no trash can be made and SetAside must
        // keep the file beside.
        WriteFile(temp / "data" / "Trash", "not a folder");
        for (const char* kept : {c.keptFirst, c.keptSecond}) {
            // Each round's content equals the name it should end under, so reading it back shows
            // which file went where.
            WriteFile(temp / "out" / c.name, kept);
            const UniqueFd out = OpenFolder(temp / "out");
            const SetAsideFile moved =
                SetAside(out.Get(), c.name, (temp / "out" / c.name).string());
            EXPECT_FALSE(moved.inTrash);
            EXPECT_EQ(moved.newPath, (temp / "out" / kept).string());
            EXPECT_EQ(ReadFile(temp / "out" / kept), kept);
        }
        EXPECT_FALSE(fs::exists(temp / "out" / c.name));
    }
}

// A name with nothing behind it is reported at the WriteFile step with ENOENT.
TEST(TrashTest, AFileThatIsNotThereIsAWriteError) {
    TempFolder temp;
    const TestTrash trash(temp / "data");
    const UniqueFd folder = OpenFolder(temp.Path());
    try {
        SetAside(folder.Get(), "missing.txt", (temp / "missing.txt").string());
        FAIL() << "no error";
    } catch (const OutputError& error) {
        EXPECT_EQ(error.Failure().step, OutputStep::WriteFile);
        EXPECT_EQ(error.Failure().error, ENOENT);
    }
}

// A file on another file system than the home trash goes to that file system's own trash at
// its top: $top/.Trash/$uid when $top/.Trash is a sticky folder, else $top/.Trash-$uid, with a
// path relative to the top. /dev/shm stands in for another file system.
TEST(TrashTest, AFileOnAnotherFileSystemGoesToThatFileSystemsTrash) {
    const fs::path top = "/dev/shm";
    const std::string uid = std::to_string(::getuid());
    struct stat shm {
    }, tmp{};
    // Skips when /dev/shm cannot be stat-ed or written, or shares a device with the temporary
    // folder, since it would then not be another file system.
    if (::stat(top.c_str(), &shm) != 0 || ::access(top.c_str(), W_OK) != 0 ||
        ::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
        GTEST_SKIP() << "no writable /dev/shm on a file system of its own";
    }
    if (fs::exists(fs::symlink_status(top / ".Trash")) ||
        fs::exists(fs::symlink_status(top / (".Trash-" + uid)))) {
        GTEST_SKIP() << "/dev/shm already has a trash, which this test does not touch";
    }
    struct Case {
        bool sharedTrash;
        fs::path trashFolder;
    } cases[] = {{false, top / (".Trash-" + uid)}, {true, top / ".Trash" / uid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trashFolder);
        TempFolder home;
        const TestTrash trash(home / "data");
        if (c.sharedTrash) {
            fs::create_directory(top / ".Trash");
            // All permissions plus the sticky bit, as the shared .Trash must have for it to be
            // chosen.
            fs::permissions(top / ".Trash", fs::perms::all | fs::perms::sticky_bit);
        }
        // The process id keeps runs that happen at the same time from sharing a folder.
        const fs::path folder = top / ("tarnwick-trash-test-" + std::to_string(::getpid()));
        WriteFile(folder / "notes.txt", "on shm");
        const UniqueFd out = OpenFolder(folder);

        const SetAsideFile moved =
            SetAside(out.Get(), "notes.txt", (folder / "notes.txt").string());

        EXPECT_TRUE(moved.inTrash);
        EXPECT_EQ(moved.newPath, (c.trashFolder / "files" / "notes.txt").string());
        EXPECT_EQ(ReadFile(moved.newPath), "on shm");
        const std::string info = ReadFile(c.trashFolder / "info" / "notes.txt.trashinfo");
        // On a top-level trash the recorded path is relative to the top, with no leading slash.
        EXPECT_NE(info.find("\nPath=" + folder.filename().string() + "/notes.txt\n"),
                  std::string::npos)
            << info;
        // The home trash is never made for a file on another file system.
        EXPECT_FALSE(fs::exists(trash.Files()));
        // /dev/shm is outside any TempFolder, so both the folder and the trash made there are
        // removed by hand.
        fs::remove_all(folder);
        fs::remove_all(c.sharedTrash ? top / ".Trash" : c.trashFolder);
    }
}

// A folder reached through a symbolic link to another file system: the trash is the one at the
// top of the file system the folder is really on, not one looked for along the path that names
// it (which would make a trash inside the folder, where no file manager looks).
TEST(TrashTest, AFolderReachedThroughALinkUsesTheTrashOfItsOwnFileSystem) {
    TempFolder temp;
    const TestTrash trash(temp / "data");
    const TmpfsMount mount(temp / "mnt", "size=1m");
    // Mounting needs root, so elsewhere the test is skipped rather than failed.
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << mount.Error() << "): needs root";
    }
    WriteFile(temp / "mnt" / "dest" / "notes.txt", "on tmpfs");
    fs::create_directory_symlink(temp / "mnt" / "dest", temp / "link");
    // Opened through the link, the descriptor refers to the real folder on the tmpfs.
    const UniqueFd out = OpenFolder(temp / "link");

    const SetAsideFile moved = SetAside(out.Get(), "notes.txt", (temp / "link/notes.txt").string());

    // The trash sits at the mount's top, not anywhere along the path that runs through the link.
    const fs::path trashFolder = temp / "mnt" / (".Trash-" + std::to_string(::getuid()));
    EXPECT_TRUE(moved.inTrash);
    EXPECT_EQ(moved.originalPath, (temp / "link/notes.txt").string());
    EXPECT_EQ(moved.newPath, (trashFolder / "files" / "notes.txt").string());
    EXPECT_EQ(ReadFile(moved.newPath), "on tmpfs");
    const std::string info = ReadFile(trashFolder / "info" / "notes.txt.trashinfo");
    // The recorded path is relative to the mount's top, so it starts at "dest".
    EXPECT_NE(info.find("\nPath=dest/notes.txt\n"), std::string::npos) << info;
    // Nothing is left in the folder, and no trash was made inside it.
    EXPECT_EQ(NamesIn(temp / "mnt" / "dest"), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(trash.Files()));
}

TEST(TrashTest, SameContentComparesEveryByte) {
    const std::string large(200 * 1024 + 7, 'x');
    std::string lastDiffers = large;
    // Only the very last byte differs, so a comparison that stops early or skips a partial tail
    // would call these the same.
    lastDiffers.back() = 'y';
    struct Case {
        const char* label;
        std::string first;
        std::string second;
        bool same;
    } cases[] = {
        {"empty", "", "", true},
        {"several blocks", large, large, true},
        {"last byte differs", large, lastDiffers, false},
        {"one is longer", "abc", "abcd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        WriteFile(temp / "first", c.first);
        WriteFile(temp / "second", c.second);
        const UniqueFd first = OpenFile(temp / "first");
        const UniqueFd second = OpenFile(temp / "second");
        EXPECT_EQ(SameContent(first.Get(), second.Get()), c.same);
        // SameContent must leave each descriptor's offset at 0, where it was when opened.
        EXPECT_EQ(::lseek(first.Get(), 0, SEEK_CUR), 0);  // offsets left where they were
    }
}

}  // namespace
}  // namespace tarnwick::testing
