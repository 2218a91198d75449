// The decryption layer: every kind of fixture reads as a plain archive that unar (without a
// password) and libarchive unpack to the original files; wrong, missing and cancelled runs give
// none; real encrypted archives with an unknown password never crash.

#include "rar/crypto/RarDecryptor.h"
#include "rar/crypto/RarKeys.h"
#include "rar/format/Rar5Format.h"

#include "FixtureKinds.h"
#include "PlainFiles.h"
#include "RarFixtureEncrypter.h"
#include "TestFolders.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unarr.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tarnwick::testing {
namespace {

// What an engine reads from an archive: every entry's content, and the first error if any.
struct EngineRead {
    std::map<std::string, std::string> files;
    std::string error;
};

EngineRead ReadWithLibarchive(const std::vector<std::string>& volumes) {
    EngineRead result;
    archive* reader = archive_read_new();
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    std::vector<const char*> names;
    for (const auto& volume : volumes) names.push_back(volume.c_str());
    names.push_back(nullptr);
    int status = archive_read_open_filenames(reader, names.data(), 16384);
    archive_entry* entry = nullptr;
    while (status == ARCHIVE_OK &&
           (status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        std::string content;
        char buffer[4096];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
            content.append(buffer, static_cast<std::size_t>(got));
        }
        result.files[archive_entry_pathname(entry)] = content;
        if (got < 0) status = static_cast<int>(got);
    }
    if (status != ARCHIVE_EOF) {
        const char* error = archive_error_string(reader);
        result.error = error != nullptr ? error : "error " + std::to_string(status);
    }
    archive_read_free(reader);
    return result;
}

// What libunarr reads from a single-volume RAR 1.5-4.x archive, as ReadWithLibarchive.
EngineRead ReadWithLibunarr(const std::string& volume) {
    EngineRead result;
    ar_stream* stream = ar_open_file(volume.c_str());
    ar_archive* archive = stream != nullptr ? ar_open_rar_archive(stream) : nullptr;
    if (archive == nullptr) result.error = "libunarr cannot open the archive";
    while (archive != nullptr && ar_parse_entry(archive)) {
        std::string content(ar_entry_get_size(archive), '\0');
        if (!ar_entry_uncompress(archive, content.data(), content.size())) {
            result.error = std::string("libunarr cannot unpack ") + ar_entry_get_name(archive);
            break;
        }
        std::string name = ar_entry_get_name(archive);
        std::replace(name.begin(), name.end(), '\\', '/');
        result.files[name] = content;
    }
    if (archive != nullptr && result.error.empty() && !ar_at_eof(archive)) {
        result.error = "libunarr stopped before the end";
    }
    if (archive != nullptr) ar_close_archive(archive);
    if (stream != nullptr) ar_close(stream);
    return result;
}

class RarDecryptorKinds : public ::testing::TestWithParam<FixtureKind> {
protected:
    std::vector<std::string> WriteFixture() {
        return WriteRarFixture(GetParam().recipe, scratch_.Sub("archive"), GetParam().label);
    }
    ScratchFolder scratch_;
    std::atomic<bool> noCancel_ = false;
};

TEST_P(RarDecryptorKinds, RightPasswordGivesAPlainArchiveBothExtractorsRead) {
    const auto volumes = WriteFixture();
    std::int64_t reported = 0;
    DecryptResult result =
        DecryptRarVolumes(volumes, kFixturePassword, noCancel_,
                          [&reported](std::int64_t bytes) { reported += bytes; });
    ASSERT_EQ(result.outcome, DecryptOutcome::Decrypted) << result.failure;
    std::int64_t read = 0;
    for (const auto& volume : volumes) {
        read += static_cast<std::int64_t>(std::filesystem::file_size(volume));
    }
    EXPECT_EQ(reported, read);  // every byte of the archive moves the bar once

    const auto plainVolumes = WritePlainFiles(result, volumes, scratch_.Sub("plain"));
    const std::string out = scratch_.Sub("unar");
    EXPECT_EQ(RunTool({"unar", "-q", "-no-directory", "-o", out, plainVolumes.front()}), 0);
    EXPECT_EQ(FilesUnder(out), Expected(GetParam().recipe));
    if (GetParam().engine != FixtureKind::Engine::UnarOnly) {
        const EngineRead engine = GetParam().engine == FixtureKind::Engine::Libarchive
                                      ? ReadWithLibarchive(plainVolumes)
                                      : ReadWithLibunarr(plainVolumes.front());
        EXPECT_EQ(engine.error, "");
        EXPECT_EQ(engine.files, Expected(GetParam().recipe));
    }
}

TEST_P(RarDecryptorKinds, WrongMissingAndCancelledGiveNoPlainArchive) {
    const auto volumes = WriteFixture();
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
        const DecryptResult result = DecryptRarVolumes(volumes, c.password, c.cancel);
        EXPECT_EQ(result.outcome, c.expected)
            << "password '" << c.password << "': " << result.failure;
        EXPECT_EQ(result.plain, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RarDecryptorKinds, ::testing::ValuesIn(FixtureKinds()),
                         [](const auto& info) { return info.param.label; });

TEST(RarDecryptor, PlainArchiveIsLeftToTheEngines) {
    ScratchFolder scratch;
    FixtureRecipe recipe;
    recipe.entries = SampleEntries();
    for (const RarFormat format : {RarFormat::Rar5}) {
        recipe.format = format;
        const auto volumes = WriteRarFixture(recipe, scratch.Sub("archive"), "plain");
        std::atomic<bool> noCancel = false;
        const DecryptResult result = DecryptRarVolumes(volumes, kFixturePassword, noCancel);
        EXPECT_EQ(result.outcome, DecryptOutcome::NotEncrypted) << result.failure;
        EXPECT_EQ(result.plain, nullptr);
    }
}

// An archive may ask for 2^24 rounds of key derivation, a minute of work; the user's cancel
// must still end the run at once.
TEST(RarDecryptor, CancelStopsACostlyKeyDerivation) {
    FixtureRecipe recipe;
    recipe.entries = SampleEntries();
    recipe.password = kFixturePassword;
    recipe.encryptHeaders = true;
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(recipe, scratch.Sub("archive"), "costly");

    // Raise the rounds of the header encryption block, which follows the signature.
    std::string bytes = ReadAll(volumes.front());
    const auto header = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())
                            .subspan(rar5::kSignature.size());
    const auto length = rar5::HeaderLengthFrom(header);
    ASSERT_TRUE(length);
    auto block = rar5::DecodeBlock(header.first(*length));
    ASSERT_TRUE(block);
    auto params = rar5::DecodeCryptParams(block->body, false);
    ASSERT_TRUE(params);
    params->log2Rounds = rarcrypto::kRar5MaxLog2Rounds;
    block->body = rar5::EncodeCryptParams(*params, false);
    const auto patched = rar5::EncodeBlock(*block);
    ASSERT_EQ(patched.size(), *length);
    bytes.replace(rar5::kSignature.size(), patched.size(),
                  reinterpret_cast<const char*>(patched.data()), patched.size());
    std::ofstream(volumes.front(), std::ios::binary | std::ios::trunc) << bytes;

    std::atomic<bool> cancel = false;
    std::thread user([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const DecryptResult result = DecryptRarVolumes(volumes, kFixturePassword, cancel);
    user.join();
    EXPECT_EQ(result.outcome, DecryptOutcome::Cancelled) << result.failure;
}

// The published RAR 3.x header-encryption vector (password "hashcat") is the tail of an archive
// made by "rar a -hp": the salt and the encrypted end-of-archive block. Behind a main header that
// announces encrypted headers it makes a whole archive, which must decrypt to the plain end
// block with the right password and be refused with a wrong one.
TEST(RarDecryptor, Rar3HeadersEncryptedByRarOpen) {
    const std::string marker("Rar!\x1A\x07\x00", 7);
    auto mainHeader = [](char flags) {
        std::string header =
            std::string("\0\0\x73", 3) + flags + std::string("\0\x0D\0", 3) + std::string(6, '\0');
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(header.data() + 2), 11);
        header[0] = static_cast<char>(crc & 0xFF);
        header[1] = static_cast<char>(crc >> 8 & 0xFF);
        return header;
    };
    const std::string encryptedTail(
        "\x45\x10\x9a\xf8\xab\x5f\x29\x7a"
        "\xad\xbf\x6c\x53\x85\xd7\xa4\x03\x73\xe8\xf7\x7d\x7b\x89\xd3\x17",
        24);
    const std::string plainEnd("\xc4\x3d\x7b\x00\x40\x07\x00", 7);

    ScratchFolder scratch;
    const std::string archive = scratch.Sub("archive") + "/hp.rar";
    std::ofstream(archive, std::ios::binary) << marker << mainHeader('\x80') << encryptedTail;
    std::atomic<bool> noCancel = false;

    DecryptResult result = DecryptRarVolumes({archive}, "hashcat", noCancel);
    ASSERT_EQ(result.outcome, DecryptOutcome::Decrypted) << result.failure;
    EXPECT_EQ(ReadPlainVolume(*result.plain, 0), marker + mainHeader('\0') + plainEnd);

    result = DecryptRarVolumes({archive}, "hashcaT", noCancel);
    EXPECT_EQ(result.outcome, DecryptOutcome::WrongPassword) << result.failure;
}

// The writer makes stored entries only; compressed ones come from real archives made by RAR,
// whose entries are encrypted here. They must read as what the plain archive holds: the cipher
// padding after compressed data must not trouble the engine.
TEST(RarDecryptor, CompressedEntriesMadeByRarComeThrough) {
    const std::filesystem::path folder = std::filesystem::path(TARNWICK_SHARED_FIXTURES) / "rar";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared fixtures at " << folder;
    // unar decrypts RAR 5.0 only, and cannot unpack rar5_solid.rar even in plain.
    const struct {
        const char* name;
        RarFormat format;
        bool unarChecks;
    } cases[] = {
        {"rar5_compressed.rar", RarFormat::Rar5, true},
        {"rar5_multiple_files.rar", RarFormat::Rar5, true},
        {"rar5_solid.rar", RarFormat::Rar5, false},
        {"rar_compress_normal.rar", RarFormat::Rar3, false},
        {"rar_binary_data.rar", RarFormat::Rar3, false},
        {"rar_filter.rar", RarFormat::Rar3, false},
    };
    std::atomic<bool> noCancel = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plain = (folder / c.name).string();
        ScratchFolder scratch;
        const std::string encrypted = scratch.Sub("archive") + "/" + c.name;
        EncryptRarEntries(c.format, plain, encrypted, kFixturePassword);
        const EngineRead expected = ReadWithLibarchive({plain});
        ASSERT_EQ(expected.error, "");
        if (c.unarChecks) {  // the encrypter is honest
            const std::string out = scratch.Sub("unar");
            EXPECT_EQ(RunTool({"unar", "-q", "-no-directory", "-p", kFixturePassword, "-o", out,
                               encrypted}),
                      0);
            EXPECT_EQ(FilesUnder(out), expected.files);
        }

        const DecryptResult result = DecryptRarVolumes({encrypted}, kFixturePassword, noCancel);
        ASSERT_EQ(result.outcome, DecryptOutcome::Decrypted) << result.failure;
        const auto plainVolumes = WritePlainFiles(result, {encrypted}, scratch.Sub("plain"));
        const EngineRead read = ReadWithLibarchive(plainVolumes);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.files, expected.files);
        if (c.unarChecks) {
            const std::string out = scratch.Sub("unar-copy");
            EXPECT_EQ(RunTool({"unar", "-q", "-no-directory", "-o", out, plainVolumes[0]}), 0);
            EXPECT_EQ(FilesUnder(out), expected.files);
        }
    }
}

// The real encrypted archives were made by RAR itself and their password is not known. A guess
// must never crash. RAR 5.0 (check value) and RAR 3.x with encrypted
// headers (header checksum) reject it outright; RAR 3.x data-only archives hold compressed
// entries that cannot be checked before unpacking, so they are laid out in plain and the engine
// must then refuse them.
TEST(RarDecryptor, RealEncryptedArchivesRejectAGuessedPassword) {
    const std::filesystem::path folder = std::filesystem::path(TARNWICK_SHARED_FIXTURES) / "rar";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared fixtures at " << folder;
    const struct {
        const char* name;
        DecryptOutcome expected;
    } cases[] = {
        {"rar5_encrypted.rar", DecryptOutcome::WrongPassword},
        {"rar5_encrypted_filenames.rar", DecryptOutcome::WrongPassword},
        {"rar5_solid_encrypted.rar", DecryptOutcome::WrongPassword},
        {"rar5_solid_encrypted_filenames.rar", DecryptOutcome::WrongPassword},
        {"rar4_encrypted_filenames.rar", DecryptOutcome::WrongPassword},
        {"rar4_solid_encrypted_filenames.rar", DecryptOutcome::WrongPassword},
        {"rar_encryption_header.rar", DecryptOutcome::WrongPassword},
        {"rar4_encrypted.rar", DecryptOutcome::Decrypted},
        {"rar4_solid_encrypted.rar", DecryptOutcome::Decrypted},
        {"rar_encryption_data.rar", DecryptOutcome::Decrypted},
        {"rar_encryption_partially.rar", DecryptOutcome::Decrypted},
    };
    ScratchFolder scratch;
    std::atomic<bool> noCancel = false;
    for (const auto& c : cases) {
        const std::string path = (folder / c.name).string();
        if (!std::filesystem::exists(path)) continue;
        const DecryptResult result = DecryptRarVolumes({path}, "not the password", noCancel);
        EXPECT_EQ(result.outcome, c.expected) << c.name << ": " << result.failure;
        if (result.outcome == DecryptOutcome::Decrypted) {
            const auto plain = WritePlainFiles(result, {path}, scratch.Sub(c.name));
            EXPECT_NE(ReadWithLibarchive(plain).error, "") << c.name;
        }
    }
}

}  // namespace
}  // namespace tarnwick::testing
