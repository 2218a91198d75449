/*
 * Tests for the Zip-creating worker. Each test builds files in a temporary folder, runs the worker
 * through CreateRun, and then checks the archive with outside tools: Python's zipfile reads the
 * entries and `unzip -t` checks every entry's data. The tests cover how an archive and its entries
 * are named and ordered, what happens to links and special files, an older file or folder already
 * holding the archive's name, encryption, Zip64 counts, Linux name bytes and modes with a round
 * trip through UnpackZipWorker, and failed or cancelled runs that must leave the folder untouched.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>

#include "jobs/PathRules.h"
#include "support/CancellingSink.h"
#include "support/RecordingSink.h"
#include "zip/CreateZipWorker.h"
#include "zip/UnpackZipWorker.h"
#include "zip/ZipTestFiles.h"

namespace tarnwick::testing {
namespace {

// One entry as EntriesOf reports it: its name, its compression method (see kStored and kDeflated)
// and whether general-purpose flag bit 0x800 (UTF-8 name) is set. The defaulted equality lets
// whole vectors be compared, and operator<< lets gtest print them on failure.
struct Entry {
    std::string name;
    int method;
    bool utf8Flag;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << entry.name << " (method " << entry.method << (entry.utf8Flag ? ", utf-8" : "")
               << ")";
}

// Runs `command` through the shell and returns everything it wrote to stdout, read in 4096-byte
// chunks until fread returns 0. pclose, as the deleter, closes the pipe and reaps the child when
// the function returns.
std::string OutputOf(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
        output.append(buffer, got);
    }
    return output;
}

// The archive's entries in their order, as Python's zipfile reads them.
std::vector<Entry> EntriesOf(const fs::path& archive) {
    // The script prints the method, then True or False, and the name last, because a name may hold
    // spaces and is read as the rest of the line.
    const std::string script =
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    print(i.compress_type, i.flag_bits & 0x800 != 0, i.filename)\n";
    // The script is passed inside single quotes, so it must contain none of its own.
    std::istringstream lines(OutputOf("python3 -c '" + script + "' '" + archive.string() + "'"));
    std::vector<Entry> entries;
    int method;
    std::string utf8;
    std::string name;
    // For example, "8 False photos/a.jpg" becomes {"photos/a.jpg", 8, false}. Reading stops at the
    // first line that does not parse this way.
    while (lines >> method >> utf8 && std::getline(lines >> std::ws, name)) {
        entries.push_back({name, method, utf8 == "True"});
    }
    return entries;
}

// True only when unzip exits with 0 after testing every entry's data; its output is discarded.
bool PassesUnzipTest(const fs::path& archive) {
    return std::system(("unzip -tqq '" + archive.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

// The byte count CreateRun gives the job as totalBytes. It is 0 for a missing path, the file's
// size for a plain file, and the sum over regular files for a folder, so tests can check that
// bytesDone ends equal to it.
std::int64_t SizeBelow(const fs::path& source) {
    if (!fs::exists(source)) return 0;
    if (!fs::is_directory(source)) return static_cast<std::int64_t>(fs::file_size(source));
    std::int64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(source)) {
        if (item.is_regular_file()) total += static_cast<std::int64_t>(item.file_size());
    }
    return total;
}

// Fills a JobState as a create-Zip job and runs the worker to its end inside the constructor.
// `job` is declared before `sink` so that it exists when the sink is built from it. A cancelAtCall
// of 0 is used by every run expected to finish, while 1 and 4 are expected to end with "Action
// aborted.".
struct CreateRun {
    explicit CreateRun(const fs::path& source, int cancelAtCall = 0,
                       const std::string& password = {})
        : sink(job, cancelAtCall) {
        job.sourcePath = source.string();
        job.password = password;
        job.createZip = true;
        job.sourceParentPath = SourceParentOf(job.sourcePath);
        job.totalBytes = SizeBelow(source);
        CreateZipWorker(job, sink);
    }
    JobState job;
    CancellingSink sink;
};

// Method numbers as they appear in the entry header and in zipfile's compress_type.
constexpr int kStored = 0;
constexpr int kDeflated = 8;
// Repeated words, so the text compresses. The three-byte "abc" file is expected to be stored
// instead.
const std::string kText = "a line of text that deflates well\n";

struct ExampleCase {
    const char* source;  // a file, or a folder when it ends in '/'
    const char* archive;
    std::vector<Entry> entries;
};

class PacksTheExamples : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(PacksTheExamples, IntoTheNamedArchive) {
    const auto& param = GetParam();
    TempFolder data;
    WriteFile(data / "report.txt", kText + kText);
    WriteFile(data / "README", kText);
    WriteFile(data / "three.txt", "abc");
    WriteFile(data / "photos/a.jpg", kText);
    WriteFile(data / "photos/sub/b.txt", kText);
    fs::create_directories(data / "photos/sub/misc");
    fs::create_directories(data / "empty");
    fs::create_symlink("report.txt", data / "latest.txt");

    // For "photos/", parent_path() is "photos", which gives data/photos. For a file, parent_path()
    // is empty, so the ternary below uses data / source instead.
    const fs::path source = data / fs::path(param.source).parent_path().filename();
    const CreateRun run(std::string(param.source).back() == '/' ? source : data / param.source);
    EXPECT_EQ(run.sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    // The streamed message is built only when the check fails, that is when errors is non-empty,
    // so front() then has an element.
    EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    EXPECT_EQ(run.job.zipPath, (data / param.archive).string());
    EXPECT_EQ(EntriesOf(data / param.archive), param.entries);
    EXPECT_TRUE(PassesUnzipTest(data / param.archive));
    // The worker's progress must end exactly at the total that SizeBelow counted.
    EXPECT_EQ(run.job.bytesDone, run.job.totalBytes);
}

// One file gives name.zip with its extension replaced, or appended when there is none. A link
// gives the linked file's bytes. A folder gives stored entries with a trailing slash, ahead of its
// items.
INSTANTIATE_TEST_SUITE_P(
    Sources, PacksTheExamples,
    ::testing::Values(ExampleCase{"report.txt", "report.zip", {{"report.txt", kDeflated, false}}},
                      ExampleCase{"README", "README.zip", {{"README", kDeflated, false}}},
                      // The file a chosen link points to, under the link's name.
                      ExampleCase{"latest.txt", "latest.zip", {{"latest.txt", kDeflated, false}}},
                      ExampleCase{"three.txt", "three.zip", {{"three.txt", kStored, false}}},
                      ExampleCase{"photos/",
                                  "photos.zip",
                                  {{"photos/", kStored, false},
                                   {"photos/a.jpg", kDeflated, false},
                                   {"photos/sub/", kStored, false},
                                   {"photos/sub/b.txt", kDeflated, false},
                                   {"photos/sub/misc/", kStored, false}}},
                      ExampleCase{"empty/", "empty.zip", {{"empty/", kStored, false}}}),
    [](const auto& info) { return std::to_string(info.index); });

// Expects 8 entries: "photos/", then its four top items in any order, then deep/, deeper/ and
// x.txt. The fifo is left out, and "loop" is a single stored entry, so the link back to "photos"
// is not followed. Only the non-ASCII name carries the UTF-8 flag.
TEST(CreateZipWorker, TakesEveryItemBreadthFirstEachFolderAheadOfItsItems) {
    TempFolder data;
    WriteFile(data / "photos/deep/deeper/x.txt", kText);
    WriteFile(data / "photos/Makefile", kText);
    WriteFile(data / "photos/.a.cfg", kText);
    WriteFile(data / "photos/caf\u00e9.txt", kText);
    fs::create_directory_symlink(data / "photos", data / "photos/loop");
    ASSERT_EQ(::mkfifo((data / "photos/pipe").c_str(), 0644), 0);

    const CreateRun run(data / "photos");
    EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    auto entries = EntriesOf(data / "photos.zip");
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries.front(), (Entry{"photos/", kStored, false}));
    const std::vector<Entry> last(entries.end() - 3, entries.end());
    EXPECT_EQ(last, (std::vector<Entry>{{"photos/deep/", kStored, false},
                                        {"photos/deep/deeper/", kStored, false},
                                        {"photos/deep/deeper/x.txt", kDeflated, false}}));
    // The items between the folder's own entry and the last three; zip order among them is not
    // fixed.
    const std::vector<Entry> topItems(entries.begin() + 1, entries.end() - 3);
    EXPECT_THAT(topItems,
                ::testing::UnorderedElementsAre(Entry{"photos/Makefile", kDeflated, false},
                                                Entry{"photos/.a.cfg", kDeflated, false},
                                                Entry{"photos/caf\u00e9.txt", kDeflated, true},
                                                Entry{"photos/loop", kStored, false}));
    // Only the fifo is reported; the self-pointing link and the dotfile are packed without a
    // notice.
    EXPECT_EQ(run.job.notices,
              std::vector<std::string>{"Left out of the Zip file, being neither a file, a folder "
                                       "nor a link: photos/pipe"});
    EXPECT_TRUE(PassesUnzipTest(data / "photos.zip"));
}

// The kernel lists /proc/version as empty and then reads it whole: a file that grows between
// listing and reading, every time.
TEST(CreateZipWorker, NamesAFileThatGrewWhilePackedAndStoresWhatWasListed) {
    TempFolder data;
    fs::create_symlink("/proc/version", data / "version");
    const CreateRun run(data / "version");
    EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    EXPECT_EQ(run.job.notices,
              std::vector<std::string>{"Changed while being packed, so the Zip file may not hold "
                                       "its latest content: version"});
    // The archive and the entry take the link's name, "version", not the name of the file it
    // points to.
    EXPECT_EQ(EntriesOf(data / "version.zip"), (std::vector<Entry>{{"version", kStored, false}}));
    EXPECT_TRUE(PassesUnzipTest(data / "version.zip"));
}

// The Trash of these tests lies in a temporary data home.
class ScratchTrash : public ::testing::Test {
protected:
    // Points XDG_DATA_HOME at m_home so that the worker's Trash is m_home/Trash. The earlier
    // value, if any, is saved so TearDown can restore it.
    void SetUp() override {
        if (const char* home = std::getenv("XDG_DATA_HOME")) m_savedHome = home;
        ::setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
    }
    // An unset m_savedHome means the variable was absent, so it is removed again rather than set
    // to an empty value.
    void TearDown() override {
        if (m_savedHome) {
            ::setenv("XDG_DATA_HOME", m_savedHome->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    // Trash/files holds the trashed files, and Trash/info holds their .trashinfo records.
    fs::path TrashFiles() const { return m_home / "Trash/files"; }

    TempFolder m_home;
    std::optional<std::string> m_savedHome;
};

TEST_F(ScratchTrash, AnOlderFileOfTheArchiveNameGoesToTheTrashAndTheBoxSaysSo) {
    TempFolder data;
    WriteFile(data / "notes.txt", kText);
    WriteFile(data / "notes.zip", "an unrelated file");
    const CreateRun run(data / "notes.txt");
    EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    EXPECT_EQ(EntriesOf(data / "notes.zip"), (std::vector<Entry>{{"notes.txt", kDeflated, false}}));
    EXPECT_EQ(ReadFile(TrashFiles() / "notes.zip"), "an unrelated file");
    EXPECT_TRUE(fs::exists(m_home / "Trash/info/notes.zip.trashinfo"));
    EXPECT_EQ(run.job.notices,
              std::vector<std::string>{"The older file " + (data / "notes.zip").string() +
                                       " was moved to the Trash"});
    // Only these two names remain, so no temporary file is left behind.
    EXPECT_EQ(NamesIn(data.Path()), (std::set<std::string>{"notes.txt", "notes.zip"}));
}

TEST_F(ScratchTrash, TheSameArchiveMadeAgainIsSimplyReplaced) {
    TempFolder data;
    WriteFile(data / "notes.txt", kText);
    const CreateRun first(data / "notes.txt");
    const std::string archive = ReadFile(data / "notes.zip");
    const CreateRun second(data / "notes.txt");
    EXPECT_TRUE(second.job.errors.empty()) << second.job.errors.front();
    EXPECT_TRUE(second.job.notices.empty());
    // The same source packed twice gives byte-identical archives, and the second run reports no
    // notice.
    EXPECT_EQ(ReadFile(data / "notes.zip"), archive);
    // moved out of the way and, holding the same bytes, removed again
    EXPECT_TRUE(!fs::exists(TrashFiles()) || fs::is_empty(TrashFiles()));
    EXPECT_EQ(NamesIn(data.Path()), (std::set<std::string>{"notes.txt", "notes.zip"}));
}

TEST(CreateZipWorker, AFolderOfTheArchiveNameStaysAndTheJobSaysSo) {
    TempFolder data;
    WriteFile(data / "notes.txt", kText);
    WriteFile(data / "notes.zip" / "kept.txt", "kept");
    const CreateRun run(data / "notes.txt");
    // A folder in the way is not trashed: the job fails with this exact text, including "\r\n",
    // and the folder keeps its contents.
    EXPECT_EQ(run.job.errors,
              std::vector<std::string>{"Error trying to create Zip file.\r\nCannot write " +
                                       (data / "notes.zip").string() + ": Is a directory"});
    EXPECT_EQ(FilesBelow(data / "notes.zip"),
              (std::map<std::string, std::string>{{"kept.txt", "kept"}}));
    EXPECT_EQ(NamesIn(data.Path()), (std::set<std::string>{"notes.txt", "notes.zip"}));
}

// Files are compressed before libzip sees them; the password must still encrypt every one, those
// compressed whole and those compressed in pieces alike.
TEST(CreateZipWorker, EncryptsEveryFileWithThePassword) {
    TempFolder data;
    WriteFile(data / "files/small.txt", kText);
    // 9 << 20 is 9,437,184 bytes. The shifted product makes neighbouring bytes differ, so the data
    // is not trivially compressible.
    std::string big(9 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    WriteFile(data / "files/big.bin", big);
    const CreateRun run(data / "files", 0, "s3cret");
    ASSERT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    const std::string archive = (data / "files.zip").string();
    const std::string encrypted = OutputOf(
        "python3 -c 'import sys, zipfile; "
        "print(*(i.flag_bits & 1 for i in zipfile.ZipFile(sys.argv[1]).infolist()))' '" +
        archive + "'");
    // Bit 0 of each entry's flags, in archive order: the folder first, then both files in either
    // order.
    EXPECT_EQ(encrypted, "0 1 1\n");  // the folder entry holds no data to encrypt
    EXPECT_EQ(std::system(("unzip -P s3cret -tqq '" + archive + "' >/dev/null 2>&1").c_str()), 0);
    // The right password tests clean and a wrong one fails, so the data really depends on the
    // password.
    EXPECT_NE(std::system(("unzip -P wrong -tqq '" + archive + "' >/dev/null 2>&1").c_str()), 0);
}

TEST(CreateZipWorker, WritesZip64RecordsWhenTheCountNeedsThem) {
    TempFolder data;
    constexpr int kFiles = 65'540;  // the classic end record counts to 65,535
    fs::create_directories(data / "many");
    for (int i = 0; i < kFiles; ++i) {
        // The unnamed ofstream creates an empty file and closes it at the end of the statement.
        std::ofstream(data / "many" / std::to_string(i));
    }
    const CreateRun run(data / "many");
    EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    const std::string count = OutputOf(
        "python3 -c 'import sys, zipfile; "
        "print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' '" +
        (data / "many.zip").string() + "'");
    // One more than the file count, for the "many/" folder entry: 65,541.
    EXPECT_EQ(count, std::to_string(kFiles + 1) + "\n");
    EXPECT_TRUE(PassesUnzipTest(data / "many.zip"));
}

// What an independent reader (Python's zipfile) finds of each entry: host, Unix mode, MS-DOS
// attribute bits, the UTF-8 flag and the stored name's bytes.
struct StoredEntry {
    int host;
    unsigned mode;
    unsigned dosBits;
    bool utf8Flag;
    std::string name;
    bool operator==(const StoredEntry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StoredEntry& entry) {
    return out << entry.name << " (host " << entry.host << ", mode " << std::oct << entry.mode
               << ", dos " << entry.dosBits << std::dec << (entry.utf8Flag ? ", utf-8" : "") << ")";
}

// Names without the UTF-8 flag are encoded back to cp437, which zipfile used to decode them,
// giving the stored bytes. Printing them as hex keeps control bytes and spaces intact through the
// whitespace split. The upper 16 bits of external_attr hold the Unix mode and the lower 16 the
// MS-DOS bits.
std::vector<StoredEntry> StoredEntriesOf(const fs::path& archive) {
    const std::string script =
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    utf8 = i.flag_bits & 0x800 != 0\n"
        "    raw = i.filename.encode(\"utf-8\" if utf8 else \"cp437\")\n"
        "    print(i.create_system, i.external_attr >> 16, i.external_attr & 0xFFFF, utf8,"
        " raw.hex())\n";
    std::istringstream lines(OutputOf("python3 -c '" + script + "' '" + archive.string() + "'"));
    std::vector<StoredEntry> entries;
    // Reused for every line, so its name is cleared before the hex pairs are decoded.
    StoredEntry entry{};
    std::string utf8;
    std::string hex;
    while (lines >> entry.host >> entry.mode >> entry.dosBits >> utf8 >> hex) {
        entry.utf8Flag = utf8 == "True";
        entry.name.clear();
        // Each pair of hex digits becomes one byte; for example "6361" decodes to "ca".
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            entry.name += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        }
        entries.push_back(entry);
    }
    return entries;
}

// 0 when stat fails; otherwise the file-type bits together with the permission bits.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// A folder as a Linux desktop has one: a non-ASCII name, a name from an old system that is not
// UTF-8, a name with a control character (valid UTF-8, but libzip refuses it as such), an
// executable and a read-only file.
class LinuxNames : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(m_source / "run.sh", "#!/bin/sh\necho hello\n");
        WriteFile(m_source / kLatin1Name, "latin-1 name\n");
        WriteFile(m_source / "\u00fcber.txt", "read-only\n");
        WriteFile(m_source / kControlName, "control character\n");
        ASSERT_EQ(::chmod((m_source / "run.sh").c_str(), 0755), 0);
        ASSERT_EQ(::chmod((m_source / kLatin1Name).c_str(), 0640), 0);
        ASSERT_EQ(::chmod((m_source / "\u00fcber.txt").c_str(), 0444), 0);
        // The folder's own mode is set too, and the archive's folder entry is expected to carry
        // it.
        ASSERT_EQ(::chmod(m_source.c_str(), 0750), 0);
    }

    static constexpr const char* kFolder = "Caf\u00e9 d\u00e9j\u00e0";
    // 0xE9 standing alone is not valid UTF-8, so the name cannot be flagged as UTF-8.
    static constexpr const char* kLatin1Name = "caf\xe9.txt";
    static constexpr const char* kControlName = "bell\x07.txt";
    TempFolder m_data;
    // Declared after m_data, so m_data is constructed before this path is built from it.
    const fs::path m_source = m_data / kFolder;
};

TEST_F(LinuxNames, AreStoredAsALinuxZipStoresThem) {
    const CreateRun run(m_source);
    ASSERT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    const std::string folder = std::string(kFolder) + "/";
    auto entries = StoredEntriesOf(m_data / (std::string(kFolder) + ".zip"));
    ASSERT_FALSE(entries.empty());
    // Host 3 is Unix in the Zip format. The 0x10 MS-DOS bit marks a folder and 0x01 marks
    // read-only, which matches the 0444 file below.
    EXPECT_EQ(entries.front(), (StoredEntry{3, S_IFDIR | 0750, 0x10, true, folder}));
    EXPECT_THAT(
        std::vector<StoredEntry>(entries.begin() + 1, entries.end()),
        ::testing::UnorderedElementsAre(
            StoredEntry{3, S_IFREG | 0755, 0, true, folder + "run.sh"},
            StoredEntry{3, S_IFREG | 0640, 0, false, folder + kLatin1Name},
            StoredEntry{3, S_IFREG | 0444, 0x01, true, folder + "\u00fcber.txt"},
            StoredEntry{3, ModeOf(m_source / kControlName), 0, false, folder + kControlName}));
    EXPECT_TRUE(PassesUnzipTest(m_data / (std::string(kFolder) + ".zip")));
}

TEST_F(LinuxNames, ComeBackAsTheyWereWithTheirPermissions) {
    const CreateRun packed(m_source);
    ASSERT_TRUE(packed.job.errors.empty()) << packed.job.errors.front();
    TempFolder elsewhere;
    const fs::path archive = elsewhere / "copy.zip";
    // Unpacked from a copy in another folder, so the result cannot collide with the source folder.
    fs::copy_file(packed.job.zipPath, archive);
    JobState job;
    job.sourcePath = archive.string();
    RecordingSink sink(job);
    UnpackZipWorker(job, sink);
    ASSERT_TRUE(job.errors.empty()) << job.errors.front();

    const fs::path unpacked = elsewhere / kFolder;
    // Names and contents match, including the raw Latin-1 and control-character names.
    EXPECT_EQ(FilesBelow(unpacked), FilesBelow(m_source));
    // umask can only be read by setting it, so it is set to 0 and then restored. The expected
    // modes are masked by it, since unpacking is expected to honour it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(unpacked / "run.sh") & 07777, 0755 & ~mask);
    EXPECT_EQ(ModeOf(unpacked / kLatin1Name) & 07777, 0640 & ~mask);
    EXPECT_EQ(ModeOf(unpacked / "\u00fcber.txt") & 07777, 0444 & ~mask);
}

// A failed or cancelled run leaves the folder as it found it: no temporary file, no broken
// archive, and an older file of the archive's name untouched.
struct FailedRunCase {
    // removeSource deletes the file before the run. cancelAtCall is passed to CancellingSink, and
    // errorStart is the prefix the job's single error must begin with.
    const char* name;
    bool removeSource;
    int cancelAtCall;
    const char* errorStart;
};

class LeavesNoBrokenArchive : public ::testing::TestWithParam<FailedRunCase> {};

TEST_P(LeavesNoBrokenArchive, AndKeepsTheOlderOne) {
    const auto& param = GetParam();
    TempFolder data;
    // Larger than a file compressed whole: its pieces are compressed on every core while the
    // writer takes them, so a cancel lands in the middle of that work.
    std::string big(9 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    WriteFile(data / "big.bin", big);
    WriteFile(data / "big.zip", "older");
    // Removed after the older archive was written, so CreateRun counts 0 bytes and the worker
    // finds no source.
    if (param.removeSource) fs::remove(data / "big.bin");

    const CreateRun run(data / "big.bin", param.cancelAtCall);
    EXPECT_EQ(run.sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_EQ(run.job.zipPath, (data / "big.zip").string());
    ASSERT_EQ(run.job.errors.size(), 1u);
    // rfind with position 0 only matches at the start, so this checks a prefix.
    EXPECT_EQ(run.job.errors[0].rfind(param.errorStart, 0), 0u) << run.job.errors[0];
    // The older archive keeps its bytes, and the next check finds no temporary file left beside
    // it.
    EXPECT_EQ(ReadFile(data / "big.zip"), "older");
    const std::set<std::string> expected = param.removeSource
                                               ? std::set<std::string>{"big.zip"}
                                               : std::set<std::string>{"big.bin", "big.zip"};
    EXPECT_EQ(NamesIn(data.Path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LeavesNoBrokenArchive,
    ::testing::Values(FailedRunCase{"VanishedSource", true, 0,
                                    "Error trying to create Zip file.\r\nCannot"},
                      FailedRunCase{"CancelBeforeTheFile", false, 1,
                                    "Error trying to create Zip file.\r\nAction aborted."},
                      FailedRunCase{"CancelInsideTheFile", false, 4,
                                    "Error trying to create Zip file.\r\nAction aborted."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::testing
