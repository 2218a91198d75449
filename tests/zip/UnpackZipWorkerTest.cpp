/*
 * Tests the ZIP unpack worker end to end by running a fixture archive into a temporary folder,
 * mostly through UnpackFixture and sometimes by calling UnpackZipWorker or
 * UnpackZipWorkerWithOutput on a RecordedZipJob. Each test then checks what came back: the
 * messages the sink recorded, the job's errors, byte counts and result path, and the files left in
 * the folder. Expected contents are name-to-content maps from FilesBelow, usually of the payload
 * fixture folder. A finished run posts exactly one UWM_JOB_DONE, and a run lacking a password ends
 * with UWM_NEED_PASSWORD. Rerunning with job.password set is how a job goes on after that prompt.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "support/TestTrash.h"
#include "zip/RecordedZipJob.h"

namespace tarnwick::testing {
namespace {

// Gives the byte count the job's totalBytes must match; for example, files of 5 and 0 bytes give
// 5.
std::int64_t TotalSize(const std::map<std::string, std::string>& files) {
    std::int64_t total = 0;
    for (const auto& [name, content] : files) total += static_cast<std::int64_t>(content.size());
    return total;
}

// The files an unpacked archive leaves beside itself, the archive left out.
std::map<std::string, std::string> UnpackedFiles(const fs::path& folder,
                                                 const std::string& archive) {
    auto files = FilesBelow(folder);
    // FilesBelow keys by path relative to the folder, so the bare archive name is its key; erasing
    // a missing key does nothing.
    files.erase(archive);
    return files;
}

// One row of the byte-identical suite: the fixture to unpack and the password to pass, empty for
// archives that need none.
struct ReadCase {
    const char* archive;
    const char* password;
};

class UnpacksByteIdentical : public ::testing::TestWithParam<ReadCase> {};

TEST_P(UnpacksByteIdentical, FromEveryTool) {
    const auto& param = GetParam();
    TempFolder folder;
    const auto run = UnpackFixture(param.archive, folder.Path(), param.password);
    const auto expected = FilesBelow(Fixture("payload"));

    EXPECT_EQ(run->sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    // The streamed text is built only when the check fails, that is when errors has an element, so
    // front() has one to show.
    EXPECT_TRUE(run->job.errors.empty()) << run->job.errors.front();
    EXPECT_EQ(UnpackedFiles(folder.Path(), param.archive), expected);
    EXPECT_EQ(run->job.totalBytes, TotalSize(expected));
    EXPECT_EQ(run->job.bytesDone, run->job.totalBytes);
    // The last progress position must reach 100, matching bytesDone having reached totalBytes on
    // the line above.
    EXPECT_EQ(run->sink.positions.back(), 100);
    EXPECT_EQ(fs::path(run->job.resultPath).parent_path(), folder.Path());
    // Folder entries make their folders, empty ones too: zip64count.zip holds 65,540 of them.
    auto names = NamesIn(folder.Path());
    // erase_if returns how many names it removed, and the names left are compared below. Only
    // top-level entries are listed, so a non-empty folder such as sub stays.
    const auto emptyFolders = std::erase_if(names, [&](const std::string& name) {
        return fs::is_directory(folder / name) && fs::is_empty(folder / name);
    });
    // zip64count.zip holds more folder entries than the 65,535 a plain ZIP end record can count.
    EXPECT_EQ(emptyFolders, param.archive == std::string("zip64count.zip") ? 65540u : 0u);
    EXPECT_EQ(names,
              (std::set<std::string>{param.archive, "data.bin", "empty.txt", "sub", "text.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, UnpacksByteIdentical,
    ::testing::Values(ReadCase{"infozip.zip", ""}, ReadCase{"stored.zip", ""},
                      ReadCase{"bzip2.zip", ""}, ReadCase{"traditional.zip", "secret"},
                      ReadCase{"aes.zip", "secret"}, ReadCase{"zip64count.zip", ""},
                      ReadCase{"7z-lzma.zip", ""}, ReadCase{"7z-xz.zip", ""},
                      ReadCase{"7z-deflate64.zip", ""}, ReadCase{"7z-ppmd.zip", ""},
                      ReadCase{"7z-ppmd-aes256.zip", "secret"},
                      ReadCase{"7z-ppmd-zipcrypto.zip", "secret"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "7z-ppmd-aes256.zip"
        // becomes "7z_ppmd_aes256".
        std::string name = fs::path(info.param.archive).stem().string();
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// Names come out as UTF-8 on disk whatever their stored encoding, and the utf8.zip case also
// checks a folder part in a decoded name.
TEST(UnpackZipWorker, DecodesNamesFromTheirEncoding) {
    struct NameCase {
        const char* archive;
        const char* name;
        const char* content;
    };
    // Each archive must leave exactly one file, with this name and content.
    for (const auto& c : {NameCase{"cp437.zip", "caf\u00e9.txt", "cp437 name\n"},
                          NameCase{"utf8.zip", "na\u00efve/\u65e5\u672c.txt", "utf-8 name\n"}}) {
        TempFolder folder;
        const auto run = UnpackFixture(c.archive, folder.Path());
        EXPECT_TRUE(run->job.errors.empty()) << c.archive;
        EXPECT_EQ(UnpackedFiles(folder.Path(), c.archive),
                  (std::map<std::string, std::string>{{c.name, c.content}}))
            << c.archive;
    }
}

// A Unix-made archive names files by their bytes: a Latin-1 name comes back as it was, and a
// backslash is part of a name. Only MS-DOS and Windows hosts separate folders with it.
TEST(UnpackZipWorker, NamesFromUnixHostsAreTheirBytes) {
    struct NameCase {
        const char* archive;
        std::map<std::string, std::string> files;
    };
    // In dos-backslash.zip the backslash became a folder separator, giving "dir/file.txt".
    for (const auto& c : {NameCase{"infozip-unix.zip",
                                   {{"caf\xe9.txt", "latin-1\n"},
                                    {"back\\slash.txt", "one file\n"},
                                    {"run.sh", "#!/bin/sh\n"}}},
                          NameCase{"dos-backslash.zip", {{"dir/file.txt", "in a folder\n"}}}}) {
        TempFolder folder;
        const auto run = UnpackFixture(c.archive, folder.Path());
        EXPECT_TRUE(run->job.errors.empty()) << c.archive;
        EXPECT_EQ(UnpackedFiles(folder.Path(), c.archive), c.files) << c.archive;
    }
}

TEST(UnpackZipWorker, RestoresPermissionBitsFromUnixHosts) {
    TempFolder folder;
    const auto run = UnpackFixture("infozip-unix.zip", folder.Path());
    ASSERT_TRUE(run->job.errors.empty()) << run->job.errors.front();
    // umask can only be read by setting it, so the old mask is put straight back on the next line.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "run.sh").c_str(), &info), 0);
    // The low 12 bits must be 0755 less the process mask; for example, a mask of 022 leaves 0755
    // and a mask of 077 leaves 0700.
    EXPECT_EQ(info.st_mode & 07777, 0755 & ~mask);
}

// message is the only message the sink may record. An empty error means the job must end with no
// errors at all; otherwise errors must hold exactly that one text.
struct FailureCase {
    const char* archive;
    const char* password;
    MessageId message;
    const char* error;  // empty: no error text
};

class UnpackFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UnpackFailure, EndsWithItsMessageAndText) {
    const auto& param = GetParam();
    TempFolder folder;
    const auto run = UnpackFixture(param.archive, folder.Path(), param.password);

    EXPECT_EQ(run->sink.messages, std::vector<MessageId>{param.message});
    if (std::string(param.error).empty()) {
        EXPECT_TRUE(run->job.errors.empty()) << run->job.errors.front();
    } else {
        EXPECT_EQ(run->job.errors, std::vector<std::string>{param.error});
    }
    // Nothing half-written stays behind.
    for (const auto& name : NamesIn(folder.Path())) EXPECT_EQ(name.find(".tarnwick-"), name.npos);
}

// A wrong AES password ends like a missing one, asking again with no error text. Damaged data ends
// the job as done, with one error naming the entry.
INSTANTIATE_TEST_SUITE_P(
    Archives, UnpackFailure,
    ::testing::Values(
        FailureCase{"traditional.zip", "", UWM_NEED_PASSWORD, ""},
        FailureCase{"aes.zip", "", UWM_NEED_PASSWORD, ""},
        FailureCase{"aes.zip", "not the password", UWM_NEED_PASSWORD, ""},
        FailureCase{"crc.zip", "", UWM_JOB_DONE, "Crc is mismatched. (entry \"bad.txt\")"},
        FailureCase{"aes-damaged.zip", "secret", UWM_JOB_DONE,
                    "Mismatched authentication code in WinZip AEC decrypted data. (entry "
                    "\"data.bin\")"},
        FailureCase{"bzip2-damaged.zip", "", UWM_JOB_DONE,
                    "Bzlib library data error. (entry \"data.bin\")"},
        FailureCase{"notzip.zip", "", UWM_JOB_DONE, "Damaged or not a zip file."},
        FailureCase{"empty.zip", "", UWM_JOB_DONE, "Damaged or not a zip file."},
        FailureCase{"7z-ppmd-damaged.zip", "", UWM_JOB_DONE,
                    "Damaged or not a zip file. (entry \"sub/repeats.bin\")"},
        FailureCase{"ppmd-bad-order.zip", "", UWM_JOB_DONE,
                    "Damaged or not a zip file. (entry \"sub/repeats.bin\")"},
        FailureCase{"unknown-method.zip", "", UWM_JOB_DONE,
                    "These entries were not unpacked: packed.txt (compression or encryption "
                    "method not supported)"}),
    [](const auto& info) {
        std::string name = fs::path(info.param.archive).stem().string();
        std::replace(name.begin(), name.end(), '-', '_');
        // The index keeps names unique, since aes.zip appears in two rows.
        return name + "_" + std::to_string(info.index);
    });

// Folders are made, empty ones too, as every peer makes them.
TEST(UnpackZipWorker, ArchivesWithNoFileWriteNoFileAndSucceed) {
    // Neither archive holds a file, so no result path is set and no progress position is posted.
    // Only folders-only.zip leaves a folder, "a".
    const struct {
        const char* archive;
        std::set<std::string> names;
    } cases[] = {{"no-entries.zip", {"no-entries.zip"}},
                 {"folders-only.zip", {"folders-only.zip", "a"}}};
    for (const auto& [archive, names] : cases) {
        TempFolder folder;
        const auto run = UnpackFixture(archive, folder.Path());
        EXPECT_EQ(run->sink.messages, std::vector<MessageId>{UWM_JOB_DONE}) << archive;
        EXPECT_TRUE(run->job.errors.empty()) << archive;
        EXPECT_TRUE(run->job.resultPath.empty()) << archive;
        EXPECT_EQ(run->job.totalBytes, 0) << archive;
        EXPECT_TRUE(run->sink.positions.empty()) << archive;
        EXPECT_EQ(NamesIn(folder.Path()), names);
    }
    // NamesIn lists only the top level, so a separate run checks that the nested folder a/b was
    // made.
    TempFolder folder;
    UnpackFixture("folders-only.zip", folder.Path());
    EXPECT_TRUE(fs::is_directory(folder / "a/b"));
}

TEST(UnpackZipWorker, CorruptEntryKeepsTheOlderFileOfItsName) {
    TempFolder folder;
    WriteFile(folder / "bad.txt", "older");
    // bad.txt in crc.zip fails its CRC check (see UnpackFailure), so the file already there keeps
    // its content.
    const auto run = UnpackFixture("crc.zip", folder.Path());
    EXPECT_EQ(ReadFile(folder / "bad.txt"), "older");
    // No output path may be left set after the failed entry.
    EXPECT_TRUE(run->job.currentOutputPath.empty());
}

// packed.txt uses a method the worker declines. It is listed in the single error shown in
// UnpackFailure, while plain.txt is still written.
TEST(UnpackZipWorker, UnsupportedMethodStillUnpacksTheRest) {
    TempFolder folder;
    const auto run = UnpackFixture("unknown-method.zip", folder.Path());
    EXPECT_EQ(UnpackedFiles(folder.Path(), "unknown-method.zip"),
              (std::map<std::string, std::string>{{"plain.txt", "stored data\n"}}));
    // The declined entry counts in the total, so the bar stops short.
    EXPECT_LT(run->job.bytesDone, run->job.totalBytes);
    // the reveal shows the first file written, never one that was not
    EXPECT_EQ(run->job.resultPath, (folder / "plain.txt").string());
}

TEST(UnpackZipWorker, MissingArchiveNamesTheFile) {
    TempFolder folder;
    RecordedZipJob run;
    run.job.sourcePath = (folder / "gone.zip").string();
    // The path names a file that does not exist.
    UnpackZipWorker(run.job, run.sink);
    ASSERT_EQ(run.job.errors.size(), 1u);
    // The one error must contain the full source path.
    EXPECT_NE(run.job.errors[0].find(run.job.sourcePath), std::string::npos) << run.job.errors[0];
    EXPECT_EQ(run.sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
}

TEST(UnpackZipWorker, EmptySourcePostsDoneAtOnce) {
    RecordedZipJob run;
    // A default RecordedZipJob has an empty sourcePath.
    UnpackZipWorker(run.job, run.sink);
    EXPECT_EQ(run.sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_TRUE(run.job.errors.empty());
}

TEST(UnpackZipWorker, PasswordRestartWritesPlainThenBoth) {
    TempFolder folder;
    // The first run has no password: it writes the plain entry and stops at the prompt.
    const auto first = UnpackFixture("mixed.zip", folder.Path());
    EXPECT_EQ(first->LastMessage(), UWM_NEED_PASSWORD);
    EXPECT_EQ(UnpackedFiles(folder.Path(), "mixed.zip"),
              (std::map<std::string, std::string>{{"plain.txt", "plain\n"}}));

    // The second run writes into the same folder, where plain.txt already exists, and must end
    // with both files in place.
    const auto second = UnpackFixture("mixed.zip", folder.Path(), "secret");
    EXPECT_EQ(second->LastMessage(), UWM_JOB_DONE);
    EXPECT_EQ(
        UnpackedFiles(folder.Path(), "mixed.zip"),
        (std::map<std::string, std::string>{{"plain.txt", "plain\n"}, {"hidden.txt", "hidden\n"}}));
}

// The plain entries before the first encrypted one are in place when the job asks for the
// password, on one writing thread or two; the folders the run made that are still empty go, as
// after a cancel, so a job given up at the prompt leaves none behind. Given the password, the
// job makes them again.
TEST(UnpackZipWorker, PlainEntriesBeforeThePromptStayAndItsEmptyFoldersGo) {
    for (const int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        TempFolder folder;
        fs::copy_file(Fixture("mixed-folders.zip"), folder / "mixed-folders.zip");
        RecordedZipJob first;
        first.job.sourcePath = (folder / "mixed-folders.zip").string();
        // The third member carries the number of writing threads this loop pass tests.
        UnpackZipWorkerWithOutput(first.job, first.sink, {nullptr, {}, workers});
        EXPECT_EQ(first.LastMessage(), UWM_NEED_PASSWORD);
        EXPECT_EQ(UnpackedFiles(folder.Path(), "mixed-folders.zip"),
                  (std::map<std::string, std::string>{{"one.txt", "one.txt\n"},
                                                      {"two.txt", "two.txt\n"},
                                                      {"docs/three.txt", "docs/three.txt\n"}}));
        // src is needed only by the encrypted src/docs/secret.txt, so it is still empty at the
        // prompt and must be gone.
        EXPECT_FALSE(fs::exists(folder / "src"));

        RecordedZipJob second;
        second.job.sourcePath = first.job.sourcePath;
        second.job.password = "secret";
        UnpackZipWorkerWithOutput(second.job, second.sink, {nullptr, {}, workers});
        EXPECT_EQ(second.LastMessage(), UWM_JOB_DONE);
        EXPECT_EQ(ReadFile(folder / "src/docs/secret.txt"), "src/docs/secret.txt\n");
    }
}

TEST(UnpackZipWorker, ReplacesAReadOnlyFileWithoutAsking) {
    TempFolder folder;
    TempFolder dataHome;
    // TestTrash takes dataHome as the place where trashed files are kept, and its Content is read
    // below.
    const TestTrash trash(dataHome.Path());
    WriteFile(folder / "text.txt", "old");
    fs::permissions(folder / "text.txt", fs::perms::owner_read);
    const auto run = UnpackFixture("infozip.zip", folder.Path());
    EXPECT_TRUE(run->job.errors.empty());
    EXPECT_EQ(ReadFile(folder / "text.txt"), ReadFile(Fixture("payload/text.txt")));
    // The old read-only file is not overwritten in place: it ends up in the trash under its own
    // name, holding "old".
    EXPECT_EQ(trash.Content(), (std::map<std::string, std::string>{{"text.txt", "old"}}));
}

TEST(UnpackZipWorker, CancelDuringTheSizePassWritesNothing) {
    TempFolder folder;
    fs::copy_file(Fixture("infozip.zip"), folder / "infozip.zip");
    RecordedZipJob run;
    run.job.sourcePath = (folder / "infozip.zip").string();
    // Cancel is set before the worker starts, so it ends as done with no error and writes nothing
    // beside the archive.
    run.job.cancelRequested = true;
    UnpackZipWorker(run.job, run.sink);
    EXPECT_EQ(run.sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_TRUE(run.job.errors.empty());
    EXPECT_EQ(NamesIn(folder.Path()), std::set<std::string>{"infozip.zip"});
}

}  // namespace
}  // namespace tarnwick::testing
