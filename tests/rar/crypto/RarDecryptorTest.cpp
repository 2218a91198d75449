// The decryption layer: every kind of fixture becomes a plain copy that unar (without a
// password) and libarchive unpack to the original files; wrong, missing and cancelled runs
// leave nothing behind; real encrypted archives with an unknown password never crash.

#include "rar/crypto/RarDecryptor.h"

#include "FixtureKinds.h"
#include "TestFolders.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace tarnwick::testing {
namespace {

std::map<std::string, std::string> Expected(const FixtureSpec& spec) {
    std::map<std::string, std::string> files;
    for (const auto& entry : spec.entries) files[entry.name] = entry.content;
    return files;
}

std::map<std::string, std::string> LibarchiveFiles(const std::vector<std::string>& volumes) {
    std::map<std::string, std::string> files;
    archive* reader = archive_read_new();
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    std::vector<const char*> names;
    for (const auto& volume : volumes) names.push_back(volume.c_str());
    names.push_back(nullptr);
    if (archive_read_open_filenames(reader, names.data(), 16384) != ARCHIVE_OK) {
        ADD_FAILURE() << "libarchive cannot open: " << archive_error_string(reader);
    } else {
        archive_entry* entry = nullptr;
        int status = ARCHIVE_OK;
        while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
            std::string content;
            char buffer[4096];
            la_ssize_t got = 0;
            while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
                content.append(buffer, static_cast<std::size_t>(got));
            }
            EXPECT_EQ(got, 0) << archive_entry_pathname(entry) << ": "
                              << archive_error_string(reader);
            files[archive_entry_pathname(entry)] = content;
        }
        EXPECT_EQ(status, ARCHIVE_EOF) << archive_error_string(reader);
    }
    archive_read_free(reader);
    return files;
}

bool IsEmptyFolder(const std::string& path) {
    return std::filesystem::is_empty(path);
}

class RarDecryptorKinds : public ::testing::TestWithParam<FixtureKind> {
protected:
    std::vector<std::string> WriteFixture() {
        return WriteRarFixture(GetParam().spec, scratch_.Sub("archive"), GetParam().label);
    }
    ScratchFolder scratch_;
    std::atomic<bool> noCancel_ = false;
};

TEST_P(RarDecryptorKinds, RightPasswordGivesAPlainCopyBothExtractorsRead) {
    const auto volumes = WriteFixture();
    const std::string temp = scratch_.Sub("temp");
    DecryptResult result = DecryptRarVolumes(volumes, kFixturePassword, temp, noCancel_);
    ASSERT_EQ(result.outcome, DecryptOutcome::Decrypted) << result.failure;
    ASSERT_EQ(result.plainVolumes.size(), volumes.size());
    struct stat info {};
    ASSERT_EQ(stat(result.plainFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string out = scratch_.Sub("unar");
    EXPECT_EQ(RunTool({"unar", "-q", "-no-directory", "-o", out, result.plainVolumes.front()}), 0);
    EXPECT_EQ(FilesUnder(out), Expected(GetParam().spec));
    if (GetParam().libarchiveReadsIt) {
        EXPECT_EQ(LibarchiveFiles(result.plainVolumes), Expected(GetParam().spec));
    }

    RemovePlainCopy(result);
    EXPECT_TRUE(IsEmptyFolder(temp));
}

TEST_P(RarDecryptorKinds, WrongMissingAndCancelledLeaveNothingBehind) {
    const auto volumes = WriteFixture();
    const std::string temp = scratch_.Sub("temp");
    std::atomic<bool> cancelled = true;
    struct Case {
        std::string password;
        const std::atomic<bool>& cancel;
        DecryptOutcome expected;
    } cases[] = {
        {"wrong password", noCancel_, DecryptOutcome::WrongPassword},
        {"", noCancel_, DecryptOutcome::NeedsPassword},
        {kFixturePassword, cancelled, DecryptOutcome::Cancelled},
    };
    for (const auto& c : cases) {
        const DecryptResult result = DecryptRarVolumes(volumes, c.password, temp, c.cancel);
        EXPECT_EQ(result.outcome, c.expected)
            << "password '" << c.password << "': " << result.failure;
        EXPECT_TRUE(result.plainVolumes.empty());
        EXPECT_TRUE(IsEmptyFolder(temp));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RarDecryptorKinds, ::testing::ValuesIn(FixtureKinds()),
                         [](const auto& info) { return info.param.label; });

TEST(RarDecryptor, PlainArchiveIsLeftToTheEngines) {
    ScratchFolder scratch;
    FixtureSpec spec;
    spec.entries = SampleEntries();
    for (const RarFormat format : {RarFormat::Rar5}) {
        spec.format = format;
        const auto volumes = WriteRarFixture(spec, scratch.Sub("archive"), "plain");
        std::atomic<bool> noCancel = false;
        const DecryptResult result =
            DecryptRarVolumes(volumes, kFixturePassword, scratch.Sub("temp"), noCancel);
        EXPECT_EQ(result.outcome, DecryptOutcome::NotEncrypted) << result.failure;
        EXPECT_TRUE(IsEmptyFolder(scratch.path() + "/temp"));
    }
}

// The real encrypted archives were made by RAR itself; their password is not known, so a guess
// must come back as a wrong password (or a clear failure), never as a crash or a copy.
TEST(RarDecryptor, RealEncryptedArchivesRejectAGuessedPassword) {
    const std::filesystem::path folder = std::filesystem::path(TARNWICK_SHARED_FIXTURES) / "rar";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared fixtures at " << folder;
    const char* names[] = {"rar4_encrypted.rar",          "rar4_encrypted_filenames.rar",
                           "rar4_solid_encrypted.rar",    "rar4_solid_encrypted_filenames.rar",
                           "rar5_encrypted.rar",          "rar5_encrypted_filenames.rar",
                           "rar5_solid_encrypted.rar",    "rar5_solid_encrypted_filenames.rar",
                           "rar_encryption_data.rar",     "rar_encryption_header.rar",
                           "rar_encryption_partially.rar"};
    ScratchFolder scratch;
    std::atomic<bool> noCancel = false;
    for (const char* name : names) {
        const std::string path = (folder / name).string();
        if (!std::filesystem::exists(path)) continue;
        const DecryptResult result =
            DecryptRarVolumes({path}, "not the password", scratch.path(), noCancel);
        const bool refused = result.outcome == DecryptOutcome::WrongPassword ||
                             (result.outcome == DecryptOutcome::Failed && !result.failure.empty());
        EXPECT_TRUE(refused) << name << ": outcome " << static_cast<int>(result.outcome) << " "
                             << result.failure;
        EXPECT_TRUE(IsEmptyFolder(scratch.path())) << name;
    }
}

}  // namespace
}  // namespace tarnwick::testing
