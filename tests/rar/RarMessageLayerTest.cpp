// The message layer: decisions by message identity, the recorded texts and their prefixes.

#include <gtest/gtest.h>

#include <cerrno>

#include "RarTestSupport.h"
#include "rar/RarRunEvents.h"
#include "rar/UnrarDriver.h"

namespace tarnwick::testing {
namespace {

// Shared fixture in which each test gets a fresh job, a sink that records into that job, and a
// driver that reports into both. The members are declared in this order because the sink and the
// driver are constructed from job, which must already exist.
class RarMessageLayerTest : public ::testing::Test {
protected:
    JobState job;
    RecordingSink sink{job};
    CUnrarDriver driver{job, sink};
};

// The name is padded to twenty characters, so "a.txt" (5) gets 15 spaces; the separator " - " then
// adds one more space, and the whole text starts with a newline.
TEST_F(RarMessageLayerTest, AChecksumFailurePadsTheNameToTwentyCharacters) {
    driver.ReportMessage(RarMessage::CrcFailed, "a.txt");
    EXPECT_EQ(job.errors, std::vector<std::string>{"\na.txt                - CRC failed"});
}

// The first message is prefixed with archiveName as set here. After OnVolumeOpened, later messages
// carry the newly opened volume's name instead.
TEST_F(RarMessageLayerTest, PrefixedEntriesNameTheVolumeInUse) {
    driver.archiveName = "C:\\x.part2.rar";
    driver.ReportMessage(RarMessage::StartFromPreviousVolume, "big.bin");
    driver.OnVolumeOpened("C:\\x.part3.rar");
    driver.ReportMessage(RarMessage::NoFilesToExtract);
    EXPECT_EQ(job.errors,
              (std::vector<std::string>{
                  "C:\\x.part2.rar: \nWARNING: You need to start extraction from a previous "
                  "volume to unpack big.bin",
                  "C:\\x.part3.rar: The archive is either in unknown format or damaged"}));
}

// What the output refused reaches the job in the catalogue's words, with the cause the output
// layer knows; only a failure of the whole disk ends the run.
TEST(RarOutputRefusals, CarryTheirCauseInTheCataloguesWords) {
    // Each case pairs one output failure and the kind of entry refused with the single error text
    // expected for it.
    struct Case {
        OutputFailure failure;
        EntryKind kind;
        const char* text;
    };
    // ENAMETOOLONG and EFBIG take the system's error wording, while EISDIR gets its own. Link
    // failures have errno 0 and carry their own reason. The newline in "/d/h\n" comes out escaped
    // as \x0A. ENOSPC alone ends the run.
    const Case cases[] = {
        {{OutputStep::CreateFile, "/d/long", ENAMETOOLONG, {}},
         EntryKind::File,
         "\nCannot create /d/long: File name too long"},
        {{OutputStep::CreateFile, "/d/existing", EISDIR, {}},
         EntryKind::File,
         "\nCannot create /d/existing: a folder is in the way"},
        {{OutputStep::LinkOutside, "/d/l", 0, "the link leads outside the destination, to ../x"},
         EntryKind::Symlink,
         "\nCannot create /d/l: the link leads outside the destination, to ../x"},
        {{OutputStep::LinkSource, "/d/h\n", 0, "the file it repeats was not unpacked: f"},
         EntryKind::Hardlink,
         "\nCannot create /d/h\\x0A: the file it repeats was not unpacked: f"},
        {{OutputStep::WriteFile, "/d/big.bin", EFBIG, {}},
         EntryKind::File,
         "Write error in the file /d/big.bin: File too large"},
        {{OutputStep::WriteFile, "/d/big.bin", ENOSPC, {}},
         EntryKind::File,
         "\nERROR: Not enough disk space for /d/big.bin."},
    };
    // A new job and driver for each case keeps errors from one case out of the next case's
    // comparison.
    for (const auto& [failure, kind, text] : cases) {
        JobState job;
        RecordingSink sink{job};
        CUnrarDriver driver{job, sink};
        RarRunEvents events(driver);
        SourceEntry entry;
        entry.kind = kind;
        // Whether the failure ends the run comes from failure.DiskWide(); EndedByOutput must then
        // be true only for the ENOSPC case.
        events.Refused(failure, entry, failure.DiskWide());
        EXPECT_EQ(job.errors, std::vector<std::string>{text});
        EXPECT_EQ(events.EndedByOutput(), failure.error == ENOSPC) << text;
    }
}

// In survey mode, even CrcFailedEncrypted, which otherwise throws (see the next test), neither
// throws nor records anything. OnVolumeOpened also leaves archiveName empty.
TEST_F(RarMessageLayerTest, TheSurveyRecordsNothingAndNeverStops) {
    driver.surveyMode = true;
    driver.ReportMessage(RarMessage::CrcFailedEncrypted, "a.txt");
    driver.ReportMessage(RarMessage::CannotOpen, "x.rar");
    driver.OnVolumeOpened("x.part2.rar");
    EXPECT_TRUE(job.errors.empty());
    EXPECT_EQ(driver.exitCode, RarExitCode::Success);
    EXPECT_TRUE(driver.archiveName.empty());
}

// CrcFailedEncrypted is treated as a wrong password: the driver throws RarExit carrying
// WrongPassword, keeps that code as its exit code, and records no error text.
TEST_F(RarMessageLayerTest, AWrongPasswordStopsTheRunWithTwelve) {
    try {
        driver.ReportMessage(RarMessage::CrcFailedEncrypted, "a.txt");
        FAIL() << "the run went on";
    } catch (const RarExit& stop) {
        EXPECT_EQ(stop.code, RarExitCode::WrongPassword);
    }
    EXPECT_EQ(driver.exitCode, RarExitCode::WrongPassword);
    EXPECT_TRUE(job.errors.empty());
}

// Two identical ReadError reports give two identical texts, and the preformatted copy is dropped.
// NeedNewerRar adds nothing here. CorruptArchive names the archiveName set just before it.
TEST_F(RarMessageLayerTest, RepeatsAreKeptAndPreformattedTextsDropped) {
    driver.ReportMessage(RarMessage::ReadError, "/a.rar");
    driver.ReportMessage(RarMessage::PreformattedText, "Read error in the file /a.rar");
    driver.ReportMessage(RarMessage::ReadError, "/a.rar");
    driver.ReportMessage(RarMessage::NeedNewerRar, 5, 0);
    driver.archiveName = "/a.rar";
    driver.ReportMessage(RarMessage::CorruptArchive);
    EXPECT_EQ(job.errors, (std::vector<std::string>{"Read error in the file /a.rar",
                                                    "Read error in the file /a.rar",
                                                    "Corrupt archive: /a.rar"}));
}

// Merging is not simply the larger code: a later UserStopped leaves Warning, FatalError replaces
// Warning, and a later FatalError leaves CrcError in place.
TEST_F(RarMessageLayerTest, ExitCodesMergeByTheirRules) {
    driver.RecordExitCode(RarExitCode::Warning);
    driver.RecordExitCode(RarExitCode::UserStopped);
    EXPECT_EQ(driver.exitCode, RarExitCode::Warning);
    driver.RecordExitCode(RarExitCode::FatalError);
    EXPECT_EQ(driver.exitCode, RarExitCode::FatalError);
    driver.RecordExitCode(RarExitCode::CrcError);
    driver.RecordExitCode(RarExitCode::FatalError);
    EXPECT_EQ(driver.exitCode, RarExitCode::CrcError);
}

// The first block of 100 bytes is counted. Once a cancel is requested, the next call throws before
// adding its bytes, so bytesDone stays at 100 and the exit code becomes UserStopped.
TEST_F(RarMessageLayerTest, ACancelStopsAtTheNextBlockWithoutCountingIt) {
    driver.OnDataWritten(100);
    job.cancelRequested = true;
    EXPECT_THROW(driver.OnDataWritten(100), RarExit);
    EXPECT_EQ(job.bytesDone, 100);
    EXPECT_EQ(driver.exitCode, RarExitCode::UserStopped);
}

}  // namespace
}  // namespace tarnwick::testing
