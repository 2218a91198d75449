// The same cases through every engine: ZIP (our adapter over libzip), RAR 5.0 (libarchive) and
// RAR 1.5-4.x (libunarr). All of them write through the one output layer, so each row must come
// out the same whichever format carried it. Every archive is made here, by the tests' writers.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

#include "RarFixtureWriter.h"
#include "ZipFixtureWriter.h"
#include "rar/LibarchiveEngine.h"
#include "rar/UnpackRarWorker.h"
#include "support/CancellingSink.h"
#include "support/TempFolder.h"
#include "support/TemporaryFilesIn.h"
#include "support/TestTrash.h"
#include "support/TmpfsMount.h"
#include "support/TreeFiles.h"
#include "zip/UnpackZipWorker.h"

namespace tarnwick::testing {
namespace {

using Type = FixtureEntry::Type;

// Each parameterized test runs once per value. Zip goes through the ZIP worker; the two RAR values
// go through the RAR worker and differ only in the RarFormat handed to the fixture writer.
enum class Format { Zip, Rar5, Rar3 };

// Gives the suffix used in generated test names and by PrintTo. The trailing empty return is
// reached only for a value outside the three enumerators.
const char* NameOf(Format format) {
    switch (format) {
        case Format::Zip:
            return "Zip";
        case Format::Rar5:
            return "Rar5";
        case Format::Rar3:
            return "Rar3";
    }
    return "";
}

// gtest finds this overload by argument lookup and uses it to print a Format parameter in failure
// output instead of its raw bytes.
void PrintTo(Format format, std::ostream* out) {
    *out << NameOf(format);
}

// Maps a generic fixture entry onto the ZIP writer's fields, with the Unix file type in the upper
// bits of the mode word. 0100000 marks a regular file and is ORed with the entry's own bits, so
// 0755 becomes 0100755. A folder gets a trailing slash and mode 040755, and a symlink carries its
// target as content under 0120777. Only regular files pass badCrc on.
ZipFixtureEntry AsZipEntry(const FixtureEntry& entry) {
    switch (entry.type) {
        case Type::File:
            return {entry.name, entry.content, 0100000 | entry.permissions, entry.modified,
                    entry.badCrc};
        case Type::Folder:
            return {entry.name + "/", "", 040755, entry.modified, false};
        case Type::Symlink:
            return {entry.name, entry.target, 0120777, entry.modified, false};
        // Hard links and file copies have no ZIP form. Rows holding them list Zip in cannotCarry,
        // and the test skips on that before MakeArchive is called, so this throw is not reached
        // from the table.
        default:
            throw std::logic_error("ZIP carries no hard link or file copy");
    }
}

// Writes the archive into folder and returns its file name.
std::string MakeArchive(Format format, const std::vector<FixtureEntry>& entries,
                        const fs::path& folder) {
    // ZIP entries are converted one by one and written in a single call. The returned name is what
    // Unpacked::Names later removes from the listing of dest.
    if (format == Format::Zip) {
        std::vector<ZipFixtureEntry> zipEntries;
        for (const auto& entry : entries) zipEntries.push_back(AsZipEntry(entry));
        WriteZipFixture((folder / "input.zip").string(), zipEntries);
        return "input.zip";
    }
    // For RAR the recipe keeps the entries as they are. The returned "input.rar" must match the
    // file the writer makes from the base name "input".
    FixtureRecipe recipe;
    recipe.format = format == Format::Rar5 ? RarFormat::Rar5 : RarFormat::Rar3;
    recipe.entries = entries;
    WriteRarFixture(recipe, folder.string(), "input");
    return "input.rar";
}

// <root>/dest holds the archive and receives what it unpacks; <root>/outside must stay empty.
// Older files set aside go to a trash of the test's own.
struct Unpacked {
    // Holds dest and outside; the table test checks at the end that nothing else appeared directly
    // in it.
    TempFolder root;
    // A folder apart from root that the trash lives under, so files moved aside never show up
    // below root.
    TempFolder dataHome;
    // Declared after dataHome because members initialise in declaration order and the trash needs
    // dataHome's path.
    TestTrash trash{dataHome.Path()};
    // Only paths here; each test creates the folders itself before writing the archive.
    fs::path dest = root / "dest";
    fs::path outside = root / "outside";
    // File name of the archive inside dest, taken from MakeArchive's result.
    std::string archive;
    // Filled by the test (source path, password) and by the worker (errors, notices, progress,
    // cancel flag), then read by the checks.
    JobState job;

    // Joins every error with a trailing "|" so a failed expectation shows all of them at once; no
    // errors give an empty string.
    std::string ErrorText() const {
        std::string text;
        for (const auto& error : job.errors) text += error + "|";
        return text;
    }
    // What is in dest besides the archive.
    std::set<std::string> Names() const {
        // Erasing a name that is not there does nothing, so this also works before the archive
        // name is set.
        auto names = NamesIn(dest);
        names.erase(archive);
        return names;
    }
    // lstat reads a symlink's own time rather than its target's. Only whole seconds are compared,
    // and -1 means the name does not exist.
    std::int64_t ModifiedOf(const std::string& name) const {
        struct stat status {};
        return ::lstat((dest / name).c_str(), &status) == 0 ? status.st_mtim.tv_sec : -1;
    }
    // Masking with 07777 keeps the permission, sticky and set-id bits and drops the file type; 0
    // means lstat failed.
    unsigned PermissionsOf(const std::string& name) const {
        struct stat status {};
        return ::lstat((dest / name).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
};

// Makes <root>/dest refuse new entries while it lives, for root too (whom the mode does not
// stop: then the folder is made immutable). False when neither can be done here.
class ReadOnlyFolder {
public:
    // Owner read and search without write stops ordinary users from adding entries. For root
    // (effective uid 0), which the mode does not stop, chattr +i is tried and its outcome
    // recorded.
    explicit ReadOnlyFolder(const fs::path& folder) : m_folder(folder) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        if (::geteuid() == 0) m_immutable = Chattr("+i");
    }
    // Clears the immutable flag first, because while it is set the mode cannot be changed. Then it
    // restores owner rwx so the temporary folder can be removed.
    ~ReadOnlyFolder() {
        if (m_immutable) Chattr("-i");
        fs::permissions(m_folder, fs::perms::owner_all);
    }
    // Not copyable, since each copy would restore the folder again when destroyed.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    // True for a non-root user, whom the mode alone stops, or when the immutable flag took. False
    // only for root when chattr failed.
    bool Refuses() const { return ::geteuid() != 0 || m_immutable; }

private:
    // Runs chattr through the shell with its error output discarded, and counts only a zero exit
    // status as success.
    bool Chattr(const char* flag) const {
        const std::string command =
            std::string("chattr ") + flag + " '" + m_folder.string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }
    fs::path m_folder;
    // Set only by the constructor, so the destructor clears the flag just when it was set.
    bool m_immutable = false;
};

// One case of the table, run once for each Format. Rows fills it positionally, so the field order
// below is the order used there.
struct Row {
    const char* label;
    std::vector<FixtureEntry> entries;
    // Formats that cannot hold these entries; the test skips with the paired reason before making
    // anything.
    std::vector<std::pair<Format, const char*>> cannotCarry;  // and why
    // Optional. It prepares dest after the archive is written and before unpacking, and may skip
    // the test.
    std::function<void(Unpacked&, Format)> before;
    // Required. It runs after the worker returns and the read-only state is undone.
    std::function<void(const Unpacked&, Format)> check;
    int cancelAtProgressCall = 0;  // 0: no cancel
    // Passed as the output settings' free-space probe; null passes no probe.
    FreeSpaceProbe freeSpace = nullptr;
    const char* timeZone = nullptr;  // the local time zone of the whole run; null: as set
    // When set, dest is wrapped in a ReadOnlyFolder for the worker's run only.
    bool readOnlyDestination = false;
};

// Sets TZ for one test and puts it back.
class TimeZone {
public:
    // Saves TZ if it was set. A null zone leaves TZ alone but still calls tzset, so the C library
    // rereads the current setting.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        if (zone) ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back the saved value, or removes TZ when there was none, then calls tzset so later
    // tests see the original zone.
    ~TimeZone() {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    // Empty when TZ was unset at construction, which the destructor tells apart from a TZ that
    // held an empty value.
    std::optional<std::string> m_old;
};

// Runs the worker of `format` on the job.
void UnpackWith(Format format, JobState& job, JobSink& sink, const OutputSettings& output) {
    // The ZIP worker takes the output settings directly. The RAR worker takes them inside
    // DriverSettings, with every other driver setting left at its default.
    if (format == Format::Zip) {
        UnpackZipWorkerWithOutput(job, sink, output);
    } else {
        DriverSettings settings;
        settings.output = output;
        UnpackRarWorkerWithSettings(job, sink, settings);
    }
}

// Prints only the label, so gtest's parameter output stays short.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.label;
}

constexpr std::int64_t kFileTime = 1300000000;  // even seconds: MS-DOS times have 2 s steps
// Even, like kFileTime, and different from it, so a check can tell a folder's restored time from
// its file's.
constexpr std::int64_t kFolderTime = 1200000000;
constexpr std::int64_t kSummerTime = 1309100000;  // 26 June 2011, summer time in Berlin

// kKibibyte needs 1000 + 24 = 1024 bytes, so reporting 1023 free must refuse the whole job, while
// ExactFit's 1024 is the boundary that must pass. The int argument is ignored.
std::optional<std::int64_t> JustTooSmall(int) {
    return 1023;
}
std::optional<std::int64_t> ExactFit(int) {
    return 1024;
}
// Two files totalling exactly 1024 bytes, shared by the two free-space rows.
const std::vector<FixtureEntry> kKibibyte = {{"a.bin", std::string(1000, 'a')},
                                             {"b.bin", std::string(24, 'b')}};

// Builds the table for INSTANTIATE_TEST_SUITE_P. Each row gives label, entries, cannotCarry,
// before and check, then optionally the cancel step, free-space probe, time zone and read-only
// flag, in that order.
std::vector<Row> Rows() {
    // A regular file with the default type, time and permissions.
    const auto file = [](std::string name, std::string content) {
        return FixtureEntry{std::move(name), std::move(content)};
    };
    // For symlinks, hard links and file copies. The content is used by file copies, which carry
    // the copied bytes themselves.
    const auto link = [](Type type, std::string name, std::string target,
                         std::string content = {}) {
        return FixtureEntry{std::move(name), std::move(content), type, std::move(target)};
    };
    // Reasons printed when a row is skipped for a format.
    const char* noLinks = "ZIP has no hard links or file copies";
    const char* rar5Only = "RAR 1.5-4.x has no hard links or file copies";
    return {
        {"ModificationTimeRestored",
         {{"d", "", Type::Folder, "", kFolderTime}, {"d/f.txt", "text", Type::File, "", kFileTime}},
         {},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             // The file's time must come back exactly as stored.
             EXPECT_EQ(run.ModifiedOf("d/f.txt"), kFileTime);
             EXPECT_EQ(run.ModifiedOf("d"), kFolderTime);  // set after its file was written
         }},
        {"EmptyFolderMade",
         {{"empty", "", Type::Folder, "", kFolderTime}, file("f.txt", "f")},
         {},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             // The folder must exist even though no entry is written into it, and must keep its
             // own time.
             EXPECT_TRUE(fs::is_directory(run.dest / "empty"));
             EXPECT_EQ(run.ModifiedOf("empty"), kFolderTime);
         }},
        {"StoredModeComesBack",
         {FixtureEntry{.name = "run.sh", .content = "#!/bin/sh\n", .permissions = 0755},
          FixtureEntry{.name = "ro.txt", .content = "read only", .permissions = 0444},
          FixtureEntry{.name = "setid", .content = "x", .permissions = 06755}},
         {},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             EXPECT_EQ(run.PermissionsOf("run.sh"), 0755u);
             EXPECT_EQ(run.PermissionsOf("ro.txt"), 0444u);
             // Of 06755 only 0755 may land: the set-uid and set-gid bits are stripped.
             EXPECT_EQ(run.PermissionsOf("setid"), 0755u);  // never set-id
         }},
        {"DifferentExistingFileGoesToTheTrash",
         {file("docs/readme.txt", "archive's copy")},
         {},
         [](Unpacked& run, Format) {
             // Puts a file with other content at the entry's name, so the worker has to move it
             // aside rather than overwrite it.
             fs::create_directories(run.dest / "docs");
             WriteFile(run.dest / "docs/readme.txt", "MY PRECIOUS EDITS");
         },
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             EXPECT_EQ(ReadFile(run.dest / "docs/readme.txt"), "archive's copy");
             // The trash holds the older file under its base name with its content unchanged.
             EXPECT_EQ(run.trash.Content(),
                       (std::map<std::string, std::string>{{"readme.txt", "MY PRECIOUS EDITS"}}));
             // The notice gives the count and the path relative to dest.
             EXPECT_EQ(run.job.notices,
                       std::vector<std::string>{
                           "1 older file with other content moved to the Trash: docs/readme.txt"});
         }},
        {"IdenticalExistingFileIsReplaced",
         {file("same.txt", "same")},
         {},
         [](Unpacked& run, Format) { WriteFile(run.dest / "same.txt", "same"); },
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             EXPECT_EQ(ReadFile(run.dest / "same.txt"), "same");
             // Equal content goes neither to the trash nor into a notice.
             EXPECT_TRUE(run.trash.Content().empty());
             EXPECT_TRUE(run.job.notices.empty());
         }},
        {"CancelMidFileLeavesNothingTheJobMade",
         {file("kept.txt", "finished first"),
          file("new/deeper/big.bin", std::string(1 << 20, 'n'))},
         {},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.cancelRequested);
             // The sink cancels on its third progress call, partway through the 1 MiB file, so
             // fewer bytes were done than the job's total.
             EXPECT_LT(run.job.bytesDone, run.job.totalBytes);
             // files finished before the cancel stay, as after a failure
             EXPECT_EQ(run.Names(), std::set<std::string>{"kept.txt"});
         },
         3},
        {"ReadOnlyDestinationIsAWriteError",
         {file("vols/a.txt", "a"), file("b.txt", "b")},
         {},
         {},
         [](const Unpacked& run, Format) {
             ASSERT_FALSE(run.job.errors.empty());
             // The error must name the destination path, and must not be reported as damage or an
             // unknown format.
             EXPECT_NE(run.ErrorText().find(run.dest.string()), std::string::npos)
                 << run.ErrorText();
             EXPECT_EQ(run.ErrorText().find("damaged"), std::string::npos) << run.ErrorText();
             EXPECT_EQ(run.ErrorText().find("unknown format"), std::string::npos)
                 << run.ErrorText();
             // Nothing at all is written, not even the folder vols.
             EXPECT_EQ(run.Names(), std::set<std::string>{});
         },
         0,
         nullptr,
         nullptr,
         true},
        // MS-DOS times are local: in summer time too, the stored time is the one written
        {"SummerTimeRestored",
         {{"s.txt", "summer", Type::File, "", kSummerTime}},
         {},
         [](Unpacked&, Format) {
             // GTEST_SKIP only returns from this lambda; the test body checks IsSkipped after
             // calling before.
             if (!fs::exists("/usr/share/zoneinfo/Europe/Berlin")) {
                 GTEST_SKIP() << "no time zone data for Europe/Berlin";
             }
         },
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             // Checked with TZ set to Europe/Berlin for the whole run, so both writing and
             // unpacking see summer time.
             EXPECT_EQ(run.ModifiedOf("s.txt"), kSummerTime);
         },
         0,
         nullptr,
         "Europe/Berlin"},
        {"LinkInsideMade",
         {file("lib/libx.so.1", "elf"), link(Type::Symlink, "lib/libx.so", "libx.so.1")},
         {},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             // The link is made as stored, relative, and reading through it reaches the unpacked
             // file.
             EXPECT_EQ(fs::read_symlink(run.dest / "lib/libx.so"), "libx.so.1");
             EXPECT_EQ(ReadFile(run.dest / "lib/libx.so"), "elf");
         }},
        {"LinkOutsideRefusedAndNamed",
         {link(Type::Symlink, "evil", "../outside/x"), file("after.txt", "after")},
         {},
         {},
         [](const Unpacked& run, Format) {
             ASSERT_EQ(run.job.errors.size(), 1u);
             // The refused link is named in the single error.
             EXPECT_NE(run.job.errors[0].find("evil"), std::string::npos) << run.ErrorText();
             // symlink_status does not follow the link, so even a dangling link at that name would
             // count as existing.
             EXPECT_FALSE(fs::exists(fs::symlink_status(run.dest / "evil")));
             EXPECT_EQ(ReadFile(run.dest / "after.txt"), "after");  // the run goes on
         }},
        {"HardLinkToAFileThisJobWrote",
         {file("f.txt", "data"), link(Type::Hardlink, "h.txt", "f.txt")},
         {{Format::Zip, noLinks}, {Format::Rar3, rar5Only}},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             // A count of 2 shows h.txt shares f.txt's inode instead of being a separate copy.
             EXPECT_EQ(fs::hard_link_count(run.dest / "h.txt"), 2u);
         }},
        {"FileCopyGetsTheCopiedBytes",
         {file("f.txt", "data"), link(Type::FileCopy, "c.txt", "f.txt", "data"),
          link(Type::FileCopy, "m.txt", "missing.txt", "zzzz")},
         {{Format::Zip, noLinks}, {Format::Rar3, rar5Only}},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_EQ(ReadFile(run.dest / "c.txt"), "data");
             // A count of 1 shows the copy is a file of its own, not a link to f.txt.
             EXPECT_EQ(fs::hard_link_count(run.dest / "c.txt"), 1u);
             // a copy of a file not unpacked is an error, never an empty file
             EXPECT_FALSE(fs::exists(run.dest / "m.txt"));
             ASSERT_EQ(run.job.errors.size(), 1u);
             // The single error names the copy whose source is not in the archive.
             EXPECT_NE(run.job.errors[0].find("m.txt"), std::string::npos) << run.ErrorText();
         }},
        // a ZIP run ends at the refused name, a RAR run goes on to the next entry
        {"DotDotAboveTheDestinationRefused",
         {file("a/../../escape.txt", "escaped"), file("after.txt", "after")},
         {},
         {},
         [](const Unpacked& run, Format format) {
             ASSERT_EQ(run.job.errors.size(), 1u);
             // The two kinds of engine word this refusal differently: ZIP's message contains
             // "platform", RAR's names the entry.
             EXPECT_NE(run.job.errors[0].find(format == Format::Zip ? "platform" : "escape.txt"),
                       std::string::npos)
                 << run.ErrorText();
             // Neither above nor inside dest may the escaping name appear.
             EXPECT_FALSE(fs::exists(run.root / "escape.txt"));
             EXPECT_FALSE(fs::exists(run.dest / "escape.txt"));
             // after.txt exists only for the RAR formats.
             EXPECT_EQ(fs::exists(run.dest / "after.txt"), format != Format::Zip);
         }},
        // one entry the output cannot take costs that entry; its name's line feed is shown
        // escaped, so the message stays one line
        {"FolderInTheWayCostsOneEntryNamedOnOneLine",
         {file("a\nb.txt", "a file"), file("after.txt", "after")},
         {},
         [](Unpacked& run, Format) { fs::create_directory(run.dest / "a\nb.txt"); },
         [](const Unpacked& run, Format) {
             ASSERT_EQ(run.job.errors.size(), 1u) << run.ErrorText();
             const std::string& error = run.job.errors[0];
             // The line feed in the name must show as the escape \x0A.
             EXPECT_NE(error.find("a\\x0Ab.txt: a folder is in the way"), std::string::npos)
                 << error;
             // Searching from the first character that is not a line feed ignores any leading
             // ones, and requires no line feed after that point.
             EXPECT_EQ(error.find('\n', error.find_first_not_of('\n')), std::string::npos) << error;
             // The folder that was in the way is left as it was.
             EXPECT_TRUE(fs::is_directory(run.dest / "a\nb.txt"));
             EXPECT_EQ(ReadFile(run.dest / "after.txt"), "after");
         }},
        {"AbsoluteNameLandsBelow",
         {file("/abs/x.txt", "absolute")},
         {},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             // The leading slash is dropped, so the name lands under dest.
             EXPECT_EQ(ReadFile(run.dest / "abs/x.txt"), "absolute");
         }},
        {"LinkOnDiskInTheWay",
         {file("ondisk/x.txt", "through"), file("after.txt", "after")},
         {},
         [](Unpacked& run, Format) {
             // dest/ondisk is a link to outside. Writing through it would put x.txt there, which
             // the final is_empty check on outside forbids.
             fs::create_directory_symlink(run.outside, run.dest / "ondisk");
         },
         [](const Unpacked& run, Format) {
             ASSERT_EQ(run.job.errors.size(), 1u);
             EXPECT_NE(run.job.errors[0].find("ondisk"), std::string::npos) << run.ErrorText();
             // The person's link is left in place.
             EXPECT_TRUE(fs::is_symlink(run.dest / "ondisk"));
         }},
        // whatever a person has at an entry's name goes to the Trash, a link itself (its target
        // untouched); a link to a folder on the way to an entry is refused
        {"PersonsLinkFifoAndFolderLinkAtEntryNames",
         {file("link", "archive's link"), file("fifo", "archive's fifo"),
          file("dirlink/inside.txt", "through"), file("dirlink", "archive's dirlink")},
         {},
         [](Unpacked& run, Format) {
             // Sets up a file link at "link", a fifo at "fifo", and a folder link at "dirlink"
             // pointing at a real folder with content.
             WriteFile(run.dest / "mine.txt", "mine");
             fs::create_symlink("mine.txt", run.dest / "link");
             ASSERT_EQ(::mkfifo((run.dest / "fifo").c_str(), 0600), 0);
             WriteFile(run.dest / "realdir/kept.txt", "kept");
             fs::create_directory_symlink("realdir", run.dest / "dirlink");
         },
         [](const Unpacked& run, Format) {
             // The only error is for dirlink/inside.txt, which comes before the file entry
             // dirlink; that later entry then replaces the link itself.
             ASSERT_EQ(run.job.errors.size(), 1u) << run.ErrorText();
             EXPECT_NE(run.job.errors[0].find("dirlink: a link is in the way"), std::string::npos)
                 << run.ErrorText();
             // symlink_status makes sure each name is now a regular file and not a link still in
             // place.
             for (const char* name : {"link", "fifo", "dirlink"}) {
                 EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(run.dest / name))) << name;
                 EXPECT_EQ(ReadFile(run.dest / name), std::string("archive's ") + name);
             }
             // The link targets keep their content.
             EXPECT_EQ(ReadFile(run.dest / "mine.txt"), "mine");
             EXPECT_EQ(FilesBelow(run.dest / "realdir"),
                       (std::map<std::string, std::string>{{"kept.txt", "kept"}}));
             // The trash holds the links themselves, with their targets unchanged.
             EXPECT_EQ(fs::read_symlink(run.trash.Files() / "link"), "mine.txt");
             EXPECT_EQ(fs::read_symlink(run.trash.Files() / "dirlink"), "realdir");
             EXPECT_TRUE(fs::is_fifo(fs::symlink_status(run.trash.Files() / "fifo")));
             // Exactly one .trashinfo per item moved aside.
             EXPECT_EQ(
                 NamesIn(run.trash.Info()),
                 (std::set<std::string>{"link.trashinfo", "fifo.trashinfo", "dirlink.trashinfo"}));
             // A single notice counts all three items.
             ASSERT_EQ(run.job.notices.size(), 1u);
             EXPECT_TRUE(run.job.notices[0].starts_with(
                 "3 older files with other content moved to the Trash: "))
                 << run.job.notices[0];
         }},
        {"CancelMidFileKeepsTheOlderFile",
         {file("big.bin", std::string(1 << 20, 'n'))},
         {},
         [](Unpacked& run, Format) { WriteFile(run.dest / "big.bin", "older"); },
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.cancelRequested);
             EXPECT_LT(run.job.bytesDone, run.job.totalBytes);
             // Cancelled at the second progress call, the partial new file must not replace the
             // older one, and nothing goes to the trash.
             EXPECT_EQ(ReadFile(run.dest / "big.bin"), "older");
             EXPECT_EQ(run.Names(), std::set<std::string>{"big.bin"});
             EXPECT_TRUE(run.trash.Content().empty());
         },
         2},
        {"OlderFileKeptWhenTheEntryFails",
         {FixtureEntry{"bad.txt", std::string(100000, 'n'), Type::File, "", 0, true}},
         {},
         [](Unpacked& run, Format) { WriteFile(run.dest / "bad.txt", "older"); },
         [](const Unpacked& run, Format) {
             // The last field sets badCrc, so the entry fails its check while unpacking.
             EXPECT_FALSE(run.job.errors.empty());
             // The older file survives a failed entry untouched.
             EXPECT_EQ(ReadFile(run.dest / "bad.txt"), "older");
             EXPECT_EQ(run.Names(), std::set<std::string>{"bad.txt"});
         }},
        {"DamagedEntryCostsThatEntryAndIsNamed",
         {FixtureEntry{"bad.txt", std::string(100000, 'n'), Type::File, "", 0, true},
          file("after.txt", "after")},
         {},
         {},
         [](const Unpacked& run, Format) {
             ASSERT_EQ(run.job.errors.size(), 1u) << run.ErrorText();
             EXPECT_NE(run.job.errors[0].find("bad.txt"), std::string::npos) << run.ErrorText();
             // No partial file is left for the damaged entry, and the entry after it is still
             // written.
             EXPECT_FALSE(fs::exists(run.dest / "bad.txt"));
             EXPECT_EQ(ReadFile(run.dest / "after.txt"), "after");
         }},
        {"JobThatCannotFitWritesNothing",
         kKibibyte,
         {},
         {},
         [](const Unpacked& run, Format) {
             ASSERT_EQ(run.job.errors.size(), 1u);
             // Both byte counts appear in the exact message: 1024 needed against 1023 free.
             EXPECT_EQ(run.job.errors[0], "Not enough free space in " + run.dest.string() +
                                              ": unpacking needs 1024 bytes, only 1023 bytes "
                                              "are free");
             // The job is refused up front, so nothing lands.
             EXPECT_TRUE(run.Names().empty());
         },
         0,
         JustTooSmall},
        {"JobThatFitsExactlyIsWritten",
         kKibibyte,
         {},
         {},
         [](const Unpacked& run, Format) {
             EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
             EXPECT_EQ(run.Names(), (std::set<std::string>{"a.bin", "b.bin"}));
         },
         0,
         ExactFit},
    };
}

// The parameter is one row paired with one format.
class ThroughEveryEngine : public ::testing::TestWithParam<std::tuple<Row, Format>> {};

TEST_P(ThroughEveryEngine, SameOutcome) {
    const auto& [row, format] = GetParam();
    // The skip comes before any folder or archive is made.
    for (const auto& [cannot, why] : row.cannotCarry) {
        if (cannot == format) GTEST_SKIP() << why;
    }
    // Set before the archive is written, so the writer and the worker see the same zone; Unpacked
    // is destroyed before it.
    const TimeZone zone(row.timeZone);
    Unpacked run;
    fs::create_directories(run.dest);
    fs::create_directories(run.outside);
    // The archive lies in dest itself, so the worker unpacks beside its source and Names must
    // leave it out.
    run.archive = MakeArchive(format, row.entries, run.dest);
    if (row.before) row.before(run, format);
    // Stops here when before called GTEST_SKIP, which only left the lambda.
    if (::testing::Test::IsSkipped()) return;

    run.job.sourcePath = (run.dest / run.archive).string();
    std::optional<ReadOnlyFolder> readOnly;
    // Only rows asking for it make dest read-only. When the folder cannot refuse entries for this
    // user the test skips, and the optional's destructor restores the folder.
    if (row.readOnlyDestination && !readOnly.emplace(run.dest).Refuses()) {
        GTEST_SKIP() << "cannot make a folder read-only for this user";
    }
    CancellingSink sink(run.job, row.cancelAtProgressCall);
    // The output settings get the row's probe, with the second member left default.
    UnpackWith(format, run.job, sink, {row.freeSpace, {}});
    // Undone before the checks, so they and the folder cleanup see a writable dest.
    readOnly.reset();
    // Every run, whether failing, cancelled or clean, must end with exactly one job-done message.
    EXPECT_EQ(sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    row.check(run, format);
    EXPECT_TRUE(fs::is_empty(run.outside));
    // Nothing may be made beside dest and outside.
    EXPECT_EQ(NamesIn(run.root.Path()), (std::set<std::string>{"dest", "outside"}));
}

// Combine runs every row with all three formats. Names join label and format, for example
// LinkInsideMade_Rar5, which is why labels hold no spaces.
INSTANTIATE_TEST_SUITE_P(Rows, ThroughEveryEngine,
                         ::testing::Combine(::testing::ValuesIn(Rows()),
                                            ::testing::Values(Format::Zip, Format::Rar5,
                                                              Format::Rar3)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + "_" +
                                    NameOf(std::get<1>(info.param));
                         });

// Entries that clash (a file x and then x/y.txt below it; d/e.txt and then a file d) give one
// tree however many threads write: the earlier entry stands and the later one is refused, as
// with one.
class EveryEngine : public ::testing::TestWithParam<Format> {};

TEST_P(EveryEngine, ClashingEntriesGiveOneTreeOnAnyNumberOfWritingThreads) {
    // The order matters: the file x comes before x/y.txt, and d/e.txt comes before the file d.
    const std::vector<FixtureEntry> entries = {
        {"x", "file x"}, {"x/y.txt", "below x"}, {"d/e.txt", "below d"}, {"d", "file d"}};
    // Each thread count runs twenty rounds, since threads can interleave differently from run to
    // run.
    for (const int workers : {1, 2, 3}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::to_string(workers) + " workers, round " + std::to_string(round));
            Unpacked run;
            fs::create_directories(run.dest);
            run.archive = MakeArchive(GetParam(), entries, run.dest);
            run.job.sourcePath = (run.dest / run.archive).string();
            CancellingSink sink(run.job, 0);
            // The third member of the output settings is the number of writing threads.
            UnpackWith(GetParam(), run.job, sink, {nullptr, {}, workers});
            // Only the archive and the earlier entry of each clash remain.
            EXPECT_EQ(FilesBelow(run.dest), (std::map<std::string, std::string>{
                                                {run.archive, ReadFile(run.dest / run.archive)},
                                                {"x", "file x"},
                                                {"d/e.txt", "below d"}}));
            // The errors come in archive order: x/y.txt refused for the file x, then the file d
            // refused for the folder d.
            ASSERT_EQ(run.job.errors.size(), 2u) << run.ErrorText();
            EXPECT_NE(run.job.errors[0].find("x: a file is in the way"), std::string::npos)
                << run.ErrorText();
            EXPECT_NE(run.job.errors[1].find("a folder is in the way"), std::string::npos)
                << run.ErrorText();
            // Stops after the first failing round, so one fault does not repeat sixty times.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// 2^40 bytes, far beyond the 512 KiB mount, so the check before unpacking passes and the disk only
// fills while writing.
std::optional<std::int64_t> PlentyFree(int) {
    return std::int64_t{1} << 40;
}

// A disk that fails as a whole ends the run with its failure and a line that says how many
// entries are not there: one that fills up (its free space misjudged, as when another program
// writes meanwhile) and one that is read-only.
TEST_P(EveryEngine, ADiskThatFailsEndsWithTheStopAndTheCount) {
    // Forty entries of 8192 equal letters plus their number, so no two contents are alike.
    constexpr int kEntries = 40;
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
        entries.push_back({"f" + std::to_string(i) + ".bin",
                           std::string(8192, static_cast<char>('a' + i % 26)) + std::to_string(i)});
    }
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        Unpacked run;
        // The tmpfs is mounted on dest itself; mounting needs root, otherwise the test skips.
        const TmpfsMount mount(run.dest, "size=512k");
        if (!mount.Mounted()) {
            GTEST_SKIP() << "cannot mount a tmpfs here (" << mount.Error() << "): needs root";
        }
        run.archive = MakeArchive(GetParam(), entries, run.dest);
        if (readOnly) {
            // Remounted read-only after the archive is written, so the source stays readable and
            // nothing can be written.
            ASSERT_TRUE(mount.MakeReadOnly());
        }
        run.job.sourcePath = (run.dest / run.archive).string();
        CancellingSink sink(run.job, 0);
        UnpackWith(GetParam(), run.job, sink, {PlentyFree, {}});

        const std::size_t placed = run.Names().size();
        // A read-only disk places nothing, and a full one places at least one entry but not all.
        EXPECT_EQ(readOnly, placed == 0) << placed;
        EXPECT_LT(placed, static_cast<std::size_t>(kEntries));
        ASSERT_GE(run.job.errors.size(), 2u) << run.ErrorText();
        // The disk's own failure is the next-to-last error; the count line comes last.
        const std::string& failure = run.job.errors[run.job.errors.size() - 2];
        EXPECT_NE(failure.find(readOnly ? ": Read-only file system"
                                        : "Not enough disk space for " + run.dest.string() + "/f"),
                  std::string::npos)
            << run.ErrorText();
        // The count is entries minus placed; for example 40 entries with 25 placed gives "15
        // entries were not unpacked."
        EXPECT_EQ(run.job.errors.back(), "Unpacking stopped: " + std::to_string(kEntries - placed) +
                                             " entries were not unpacked.")
            << run.ErrorText();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryEngine,
                         ::testing::Values(Format::Zip, Format::Rar5, Format::Rar3),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// Read by FreeBytesSet, the probe this test passes; it is set in each round before unpacking.
std::int64_t g_freeBytes = 0;
std::optional<std::int64_t> FreeBytesSet(int) {
    return g_freeBytes;
}

// An encrypted archive needs room for its output alone: it is decrypted as it is read, never
// copied. Behind encrypted headers the sizes are known only once the password opens them, and
// are counted then, before anything lands. The writer makes stored entries, which our own reader
// takes, so an engine is forced on the archive here to take the road compressed entries take.
TEST(FreeSpace, EncryptedArchiveNeedsRoomForItsOutputAlone) {
    // 64 MiB, so a decrypted copy held beside the output would need twice the room.
    const std::int64_t size = 64 * 1024 * 1024;
    for (const bool encryptHeaders : {false, true}) {
        for (const std::int64_t less : {0, 1}) {
            SCOPED_TRACE(std::string(encryptHeaders ? "headers encrypted" : "data encrypted") +
                         ", " + std::to_string(less) + " byte(s) short");
            Unpacked run;
            fs::create_directories(run.dest);
            // The final check that root/tmp is empty shows nothing was left there while
            // decrypting.
            const TemporaryFilesIn tmpdir(run.root / "tmp");  // the same file system as dest
            FixtureRecipe recipe;
            recipe.entries = {{"big.bin", std::string(size, 'x')}};
            recipe.password = "pw";
            recipe.encryptHeaders = encryptHeaders;
            WriteRarFixture(recipe, run.dest.string(), "input");
            run.archive = "input.rar";
            // Free space equals the output size, or one byte less: 67108864 must fit and 67108863
            // must be refused.
            g_freeBytes = size - less;
            run.job.sourcePath = (run.dest / run.archive).string();
            run.job.password = "pw";
            CancellingSink sink(run.job, 0);
            DriverSettings settings;
            settings.output.freeSpace = FreeBytesSet;
            // Forcing this engine makes the stored entries take the same route that compressed
            // ones would.
            settings.engineOverride = &kLibarchiveEngine;
            UnpackRarWorkerWithSettings(run.job, sink, settings);
            if (less == 0) {
                EXPECT_TRUE(run.job.errors.empty()) << run.ErrorText();
                EXPECT_EQ(fs::file_size(run.dest / "big.bin"), static_cast<std::uintmax_t>(size));
            } else {
                ASSERT_EQ(run.job.errors.size(), 1u) << run.ErrorText();
                // The message reports the full output size against the probe's value, with no
                // extra room counted for decryption.
                EXPECT_EQ(run.job.errors[0], "Not enough free space in " + run.dest.string() +
                                                 ": unpacking needs " + std::to_string(size) +
                                                 " bytes, only " + std::to_string(g_freeBytes) +
                                                 " bytes are free");
                // A refused job leaves only the archive in dest.
                EXPECT_TRUE(run.Names().empty());
            }
            EXPECT_TRUE(fs::is_empty(run.root / "tmp"));
        }
    }
}

}  // namespace
}  // namespace tarnwick::testing
