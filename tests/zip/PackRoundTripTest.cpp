// A folder as people have them, packed and given back by every unpacker: the archive must hold
// what the folder holds (empty folders, modes, links as links) and nothing from outside it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "jobs/PathRules.h"
#include "support/RecordingSink.h"
#include "zip/CreateZipWorker.h"
#include "zip/UnpackZipWorker.h"
#include "zip/ZipTestFiles.h"

namespace tarnwick::testing {
namespace {

// The first 20 bytes are searched for in the archive, so a link_outside that was followed instead
// of stored as a link would show up.
const std::string kOutsideBytes = "bytes of a private file outside the packed folder\n";
// The lone byte 0xE9 is not valid UTF-8, so the name must round-trip as raw bytes. TreeOf compares
// it by path.
const std::string kLatin1Name = "caf\xe9.txt";

// Each item below `root` by its relative path: its kind, permission bits and content (a link's
// target), read without following links.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    // recursive_directory_iterator does not descend through directory links by default, and lstat
    // describes each link itself rather than its target.
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        EXPECT_EQ(::lstat(item.path().c_str(), &info), 0) << item.path();
        char mode[8];
        // Only the permission and special bits are kept, e.g. run.sh gives "0755" and
        // read-only.txt gives "0444".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        std::string description;
        if (S_ISDIR(info.st_mode)) {
            description = std::string("folder ") + mode;
        } else if (S_ISLNK(info.st_mode)) {
            // A link's description holds only its target text, e.g. "link to docs/notes.txt", with
            // no mode.
            description = "link to " + fs::read_symlink(item.path()).string();
        } else if (S_ISREG(info.st_mode)) {
            description = std::string("file ") + mode + " " + ReadFile(item.path());
        } else {
            description = "other";
        }
        // Keyed by the path relative to root, e.g. "docs/notes.txt", so trees unpacked in
        // different places compare equal.
        tree[item.path().lexically_relative(root).string()] = description;
    }
    return tree;
}

// The folder "project" beside a file outside it, packed once into project.zip.
class PackedProject : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous mask is kept and restored in TearDown. With 022, the explicit modes 0755
        // and 0444 are unchanged.
        m_umask = ::umask(022);  // every unpacker applies it, so all meet the source's modes
        const fs::path project = m_data / "project";
        // A folder with no files inside it, which must still come back as a folder.
        fs::create_directories(project / "empty_dir");
        WriteFile(m_data / "outside.txt", kOutsideBytes);
        WriteFile(project / "run.sh", "#!/bin/sh\necho packed\n");
        WriteFile(project / "read-only.txt", "keep me\n");
        WriteFile(project / "docs/notes.txt", "notes\n");
        WriteFile(project / kLatin1Name, "latin-1 name\n");
        ASSERT_EQ(::chmod((project / "run.sh").c_str(), 0755), 0);
        // The mode is set after WriteFile, since a file already at 0444 could not be written by a
        // non-root user.
        ASSERT_EQ(::chmod((project / "read-only.txt").c_str(), 0444), 0);
        // One link inside the folder, one leading out of it, and one to nothing. All three must be
        // packed as links, with their target text as written.
        fs::create_symlink("docs/notes.txt", project / "link_inside");
        fs::create_symlink("../outside.txt", project / "link_outside");
        fs::create_symlink("nowhere", project / "dangling");
        // A FIFO is neither a file, a folder nor a link, so packing leaves it out with a notice,
        // and Expected removes it.
        ASSERT_EQ(::mkfifo((project / "pipe").c_str(), 0644), 0);

        job.sourcePath = project.string();
        job.createZip = true;
        job.sourceParentPath = SourceParentOf(job.sourcePath);
        RecordingSink sink(job);
        CreateZipWorker(job, sink);
        // The streamed message is only evaluated when the assertion fails, so front() is never
        // called on an empty vector.
        ASSERT_TRUE(job.errors.empty()) << job.errors.front();
    }
    void TearDown() override { ::umask(m_umask); }

    // The tree every unpacker must give back: the folder less what cannot be packed.
    std::map<std::string, std::string> Expected() const {
        // Built from the source folder at comparison time, so the permissions the fixture set are
        // the ones expected.
        auto tree = TreeOf(m_data / "project");
        tree.erase("pipe");
        return tree;
    }

    fs::path Archive() const { return m_data / "project.zip"; }

    TempFolder m_data;
    JobState job;
    mode_t m_umask = 0;
};

TEST_F(PackedProject, HoldsFoldersAndLinksAsZipinfoShowsThemAndNothingFromOutside) {
    const std::string listing = [&] {
        std::string output;
        FILE* pipe = ::popen(("zipinfo '" + Archive().string() + "'").c_str(), "r");
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
            output.append(buffer, got);
        }
        ::pclose(pipe);
        return output;
    }();
    using ::testing::ContainsRegex;
    // zipinfo shows each entry's Unix mode and the "unx" host. The empty folder is listed with a
    // trailing slash, and each link shows mode lrwxrwxrwx.
    EXPECT_THAT(listing, ContainsRegex("\ndrwxr-xr-x .* unx .* project/empty_dir/\n"));
    EXPECT_THAT(listing, ContainsRegex("\nlrwxrwxrwx .* unx .* project/link_inside\n"));
    EXPECT_THAT(listing, ContainsRegex("\nlrwxrwxrwx .* unx .* project/link_outside\n"));
    EXPECT_THAT(listing, ContainsRegex("\nlrwxrwxrwx .* unx .* project/dangling\n"));
    EXPECT_THAT(listing, ::testing::Not(::testing::HasSubstr("pipe")));
    // The archive holds no part of the outside file, so link_outside was stored as its target and
    // not followed.
    EXPECT_EQ(ReadFile(Archive()).find(kOutsideBytes.substr(0, 20)), std::string::npos);
    EXPECT_EQ(job.notices, std::vector<std::string>{"Left out of the Zip file, being neither a "
                                                    "file, a folder nor a link: project/pipe"});
}

struct Unpacker {
    const char* name;
    // Unpacks `archive` into the empty folder `into`.
    std::function<bool(const fs::path& archive, const fs::path& into)> unpack;
};

bool Run(const std::string& command) {
    // system returns 0 only when the command exits with status 0. All output is discarded.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool UnpackHere(const fs::path& archive, const fs::path& into) {
    // The worker is pointed at a copy placed in `into`, and the test then expects the tree at
    // into/project. The copy is removed afterwards.
    const fs::path copy = into / archive.filename();
    fs::copy_file(archive, copy);
    JobState job;
    job.sourcePath = copy.string();
    RecordingSink sink(job);
    UnpackZipWorker(job, sink);
    fs::remove(copy);
    // Each error is reported as its own failure, so every one of them shows up.
    for (const std::string& error : job.errors) ADD_FAILURE() << error;
    return job.errors.empty();
}

// Through the fixture, each unpacker gets an archive freshly packed in SetUp under the same umask.
class GivesTheTreeBack : public PackedProject, public ::testing::WithParamInterface<Unpacker> {};

TEST_P(GivesTheTreeBack, WithLinksModesAndTheEmptyFolder) {
    TempFolder out;
    // ASSERT stops here, so the tree is never compared after a failed unpack.
    ASSERT_TRUE(GetParam().unpack(Archive(), out.Path()));
    EXPECT_EQ(TreeOf(out / "project"), Expected());
}

INSTANTIATE_TEST_SUITE_P(
    Unpackers, GivesTheTreeBack,
    ::testing::Values(Unpacker{"unzip",
                               [](const fs::path& archive, const fs::path& into) {
                                   return Run("unzip -q '" + archive.string() + "' -d '" +
                                              into.string() + "'");
                               }},
                      Unpacker{"bsdtar",
                               [](const fs::path& archive, const fs::path& into) {
                                   // bsdtar extracts into the current directory, so the command
                                   // changes into `into` first.
                                   return Run("cd '" + into.string() + "' && bsdtar -xf '" +
                                              archive.string() + "'");
                               }},
                      // -snld: 7-Zip refuses a link leading out of its top folder unless told
                      // so, in Info-ZIP zip -y's archives as in ours.
                      Unpacker{"sevenzip",
                               [](const fs::path& archive, const fs::path& into) {
                                   // -y answers every prompt with yes and -bd hides the progress
                                   // display. 7z takes -o with the folder attached and no space.
                                   return Run("7z x -snld -y -bd '" + archive.string() + "' -o'" +
                                              into.string() + "'");
                               }},
                      Unpacker{"tarnwick", UnpackHere}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::testing
