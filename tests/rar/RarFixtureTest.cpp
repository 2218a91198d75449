// Every archive of the shared RAR fixtures, unpacked headless through the worker.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "RarTestSupport.h"
#include "rar/RarHeaderReader.h"
#include "support/Sha256.h"

// libarchive asks malloc for absurd sizes on some damaged archives and copes with the null it
// gets back; the address sanitizer must return that null too rather than end the test.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace tarnwick::testing {
namespace {

std::string Sha256Of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string data(std::istreambuf_iterator<char>(in), {});
    return Sha256Hex(data);
}

// Every file and link under folder except the archive's own volumes, by relative path.
std::map<std::string, fs::path> UnpackedFiles(const fs::path& folder, const FixtureRecord& record) {
    std::map<std::string, fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_directory()) continue;  // the manifest lists files, links to files among them
        const std::string relative = item.path().lexically_relative(folder).string();
        if (std::find(record.volumes.begin(), record.volumes.end(), relative) ==
            record.volumes.end()) {
            found[relative] = item.path();
        }
    }
    return found;
}

// A link may be written as a symbolic link with the stored target, or as a copy of the target.
void ExpectLink(const fs::path& link, const std::string& target) {
    if (fs::is_symlink(link)) {
        EXPECT_EQ(fs::read_symlink(link).string(), target) << link;
    } else {
        EXPECT_EQ(Sha256Of(link), Sha256Of(link.parent_path() / target)) << link;
    }
}

// Archives our engines cannot unpack correctly, and damaged ones whose damage no check of ours
// can see, and why. A good one among them must still never end in a claimed success.
const std::map<std::string, std::string> kKnownLimits = {
    {"rar5_invalid_hash_valid_htime_exfld.rar",
     "nothing to detect: a hash record of a type no RAR version defines, which readers skip; "
     "the data matches its CRC32"},
    {"rar5_multiarchive_solid.part01.rar",
     "nothing to detect: every header checksum and every file's CRC32 match"},
    {"rar5_unsupported_exfld.rar",
     "nothing to detect: an extra record of an unknown type, which readers skip by design; the "
     "data matches its CRC32"},
};

void ExpectUnpacksExactly(const FixtureRecord& record, const std::string& start) {
    SCOPED_TRACE(record.first + " started from " + start);
    TempFolder temp;
    CopyVolumes(record, temp.Path());
    const JobOutcome outcome = RunUnpackJob(temp.Path() / start);
    EXPECT_EQ(outcome.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_TRUE(outcome.errors.empty()) << Joined(outcome.errors);
    const auto files = UnpackedFiles(temp.Path(), record);
    std::vector<std::string> names;
    for (const auto& [name, path] : files) names.push_back(name);
    std::vector<std::string> expected;
    for (const auto& [name, content] : record.files) expected.push_back(name);
    EXPECT_EQ(names, expected);
    for (const auto& [name, content] : record.files) {
        const auto found = files.find(name);
        if (found == files.end()) continue;
        if (content.starts_with("symlink:")) {
            ExpectLink(found->second, content.substr(8));
        } else {
            EXPECT_EQ(Sha256Of(found->second), content) << name;
        }
    }
}

class RarFixtureTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_records = ReadFixtureTable();
        if (m_records.empty()) GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    }
    std::vector<FixtureRecord> WithStatus(const std::string& status) const {
        std::vector<FixtureRecord> chosen;
        for (const auto& [first, record] : m_records) {
            if (record.status == status) chosen.push_back(record);
        }
        return chosen;
    }

    std::optional<FixtureRecord> Record(const std::string& first) const {
        const auto found = m_records.find(first);
        if (found == m_records.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, FixtureRecord> m_records;
};

TEST_F(RarFixtureTest, EveryGoodArchiveUnpacksToExactlyItsFilesFromEveryVolume) {
    for (const auto& status : {"ok", "links"}) {
        for (const auto& record : WithStatus(status)) {
            if (kKnownLimits.contains(record.first)) continue;
            for (const auto& start : record.volumes) ExpectUnpacksExactly(record, start);
        }
    }
}

// The manifest lists files only; these archives also hold an empty folder.
TEST_F(RarFixtureTest, EmptyFoldersAreCreated) {
    const std::pair<const char*, const char*> cases[] = {
        {"rar_compress_normal.rar", "testemptydir"},
        {"rar_multivolume.part0001.rar", "testemptydir"},
        {"rar_multivolume_uncompressed_files.part01.rar", "testdir/testemptysubdir"},
    };
    for (const auto& [first, folder] : cases) {
        SCOPED_TRACE(first);
        const auto record = Record(first);
        ASSERT_TRUE(record);
        TempFolder temp;
        CopyVolumes(*record, temp.Path());
        EXPECT_TRUE(RunUnpackJob(temp.Path() / first).errors.empty());
        EXPECT_TRUE(fs::is_directory(temp.Path() / folder));
    }
}

TEST_F(RarFixtureTest, EveryDamagedArchiveEndsWithAnErrorAndWritesOnlyInsideItsFolder) {
    for (const auto& record : WithStatus("damaged")) {
        if (kKnownLimits.contains(record.first)) continue;
        SCOPED_TRACE(record.first);
        TempFolder temp;
        const fs::path destination = temp.Path() / "destination";
        fs::create_directory(destination);
        CopyVolumes(record, destination);
        const JobOutcome outcome = RunUnpackJob(destination / record.first);
        // a header that marks entries encrypted is taken at its word: the job asks first, unless
        // the cipher is RAR 2.0's, which is reported as not supported
        const RarArchiveInfo info = ReadRarArchive(destination / record.first);
        const bool asksForPassword = std::any_of(
            info.entries.begin(), info.entries.end(),
            [](const RarEntryHeader& entry) { return entry.encrypted && entry.version >= 29; });
        if (info.encryptedHeaders || asksForPassword) {
            EXPECT_EQ(outcome.messages, std::vector<MessageId>{UWM_NEED_PASSWORD});
        } else {
            EXPECT_EQ(outcome.messages, std::vector<MessageId>{UWM_JOB_DONE});
            EXPECT_FALSE(outcome.errors.empty());
        }
        std::vector<fs::path> outside;
        for (const auto& item : fs::directory_iterator(temp.Path())) outside.push_back(item);
        EXPECT_EQ(outside, std::vector<fs::path>{destination});
    }
}

TEST_F(RarFixtureTest, KnownLimitsNeverEndInASilentSuccessOrOutsideTheDestination) {
    for (const auto& [first, reason] : kKnownLimits) {
        SCOPED_TRACE(first + ": " + reason);
        const auto record = Record(first);
        if (!record) continue;
        TempFolder temp;
        const fs::path destination = temp.Path() / "destination";
        fs::create_directory(destination);
        CopyVolumes(*record, destination);
        const JobOutcome outcome = RunUnpackJob(destination / first);
        std::vector<fs::path> outside;
        for (const auto& item : fs::directory_iterator(temp.Path())) outside.push_back(item);
        EXPECT_EQ(outside, std::vector<fs::path>{destination});
        if (record->status == "ok") {
            EXPECT_FALSE(outcome.errors.empty());
        }
    }
}

TEST_F(RarFixtureTest, EveryEncryptedArchiveAsksForThePassword) {
    for (const auto& record : WithStatus("encrypted")) {
        SCOPED_TRACE(record.first);
        TempFolder temp;
        CopyVolumes(record, temp.Path());
        EXPECT_EQ(RunUnpackJob(temp.Path() / record.first).messages,
                  std::vector<MessageId>{UWM_NEED_PASSWORD});
    }
}

// "secret" opens none of these archives: a wrong password brings the prompt back; an encryption we
// cannot read ends with a clear text, never "damaged".
TEST_F(RarFixtureTest, AWrongPasswordBringsThePromptBack) {
    for (const auto& record : WithStatus("encrypted")) {
        SCOPED_TRACE(record.first);
        TempFolder temp;
        CopyVolumes(record, temp.Path());
        const JobOutcome outcome = RunUnpackJob(temp.Path() / record.first, "secret");
        ASSERT_EQ(outcome.messages.size(), 1u);
        if (outcome.messages.front() == UWM_WRONG_PASSWORD) continue;
        EXPECT_EQ(outcome.messages.front(), UWM_JOB_DONE);
        ASSERT_FALSE(outcome.errors.empty());
        EXPECT_EQ(Joined(outcome.errors).find("damaged"), std::string::npos)
            << Joined(outcome.errors);
    }
}

// Three of the real archives open with "12345678". RAR itself made them, so they show that our
// decryption reads what RAR writes: encrypted data, encrypted headers, and an archive with only
// some entries encrypted. The engine checks every file's CRC, so no error means the right bytes.
TEST_F(RarFixtureTest, RealEncryptedArchivesOpenWithTheirPassword) {
    for (const char* first :
         {"rar_encryption_data.rar", "rar_encryption_header.rar", "rar_encryption_partially.rar"}) {
        SCOPED_TRACE(first);
        const auto record = Record(first);
        ASSERT_TRUE(record);
        TempFolder temp;
        CopyVolumes(*record, temp.Path());
        const JobOutcome outcome = RunUnpackJob(temp.Path() / first, "12345678");
        EXPECT_EQ(outcome.messages, std::vector<MessageId>{UWM_JOB_DONE});
        EXPECT_TRUE(outcome.errors.empty()) << Joined(outcome.errors);
        for (const char* name : {"foo.txt", "bar.txt"}) {
            std::ifstream file(temp.Path() / name, std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(file)), {});
            EXPECT_EQ(content, std::string("data of ") + name + "\n");
        }
    }
}

}  // namespace
}  // namespace tarnwick::testing
