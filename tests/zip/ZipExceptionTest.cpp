/*
 * Checks the texts the ZIP exception classes give. Codes are looked up in a table, and file-error
 * codes are joined with the system text for errno. Messages are cut to 1023 bytes by
 * LimitDescription without splitting a UTF-8 sequence.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

TEST(ZipException, DescribesCausesFromTheTable) {
    const std::vector<std::pair<int, const char*>> cases = {
        {201, "Damaged or not a zip file."},
        {206, "Action aborted."},
        {224, "Mismatched authentication code in WinZip AEC decrypted data."},
        {504, "Zlib library error (data error)."},
        {603, "Bzlib library data error."},
        {28, "No space left on device."},
    };
    for (const auto& [cause, text] : cases) {
        EXPECT_EQ(CZipException(cause).GetErrorMessage(), text) << cause;
    }
}

TEST(ZipException, JoinsFileErrorsWithTheSystemText) {
    errno = ENOENT;
    EXPECT_EQ(CZipException(216).GetErrorMessage(),
              "A file error occurred (No such file or directory).");
    // With errno at 0, the parentheses hold "Unspecified error" instead of a system text.
    errno = 0;
    EXPECT_EQ(CZipException(219).GetErrorMessage(),
              "Error while renaming a file (Unspecified error).");
}

TEST(ZipException, KeepsAtMost1023BytesWithoutSplittingACharacter) {
    const std::string longName(1022, 'a');
    const std::string message =
        CFileException("Cannot open", longName + "\u00e9", ENOENT).GetErrorMessage();
    EXPECT_LE(message.size(), 1023u);
    // 1022 x's plus the two-byte é make 1024 bytes. Cutting at 1023 would split é, so the whole
    // character goes and the 1022 x's remain.
    EXPECT_EQ(LimitDescription(std::string(1022, 'x') + "\u00e9"), std::string(1022, 'x'));
}

}  // namespace
}  // namespace tarnwick
