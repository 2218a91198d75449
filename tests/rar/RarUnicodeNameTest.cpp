// RAR 1.5-4.x names in RAR's Unicode form: every kind of code the form has, beyond Latin-1 and
// beyond the Basic Multilingual Plane, and forms that end early or hold half a character.

#include <gtest/gtest.h>

#include "Rar3NameCoder.h"
#include "rar/RarUnicodeName.h"

namespace tarnwick::testing {
namespace {

struct CodedCase {
    const char* label;
    std::string legacyName;  // the byte form, as RAR on Windows stores it
    std::string name;        // UTF-8, with the stored separators
    std::string expected;    // '/' separated
};

// Names coded the way RAR codes them (runs from the byte form, corrected where a code page's
// letters sit at a fixed distance from Unicode's), decoded back.
class RarUnicodeNameCoded : public ::testing::TestWithParam<CodedCase> {};

TEST_P(RarUnicodeNameCoded, DecodesToTheName) {
    const auto field = RarUnicodeNameField(GetParam().legacyName, GetParam().name);
    const RarEntryName decoded =
        NameOfRarEntry({reinterpret_cast<const char*>(field.data()), field.size()}, true);
    EXPECT_EQ(decoded.name, GetParam().expected);
    EXPECT_TRUE(decoded.unicode);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RarUnicodeNameCoded,
    ::testing::Values(
        CodedCase{"CyrillicWindows1251", "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0.txt",
                  "Привет мир.txt", "Привет мир.txt"},
        CodedCase{"CyrillicDos866InAFolder",
                  "\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2\xEB\\\xAE\xE2\xE7\xF1\xE2.txt",
                  "Документы\\отчёт.txt", "Документы/отчёт.txt"},
        CodedCase{"Latin1", "na\xEFve caf\xE9.txt", "naïve café.txt", "naïve café.txt"},
        CodedCase{"BeyondTheBasicPlane", "emoji ?? ok.txt", "emoji 😀 ok.txt", "emoji 😀 ok.txt"},
        CodedCase{"MixedHighBytes", "?mega-?.txt", "Ωmega-Ж.txt", "Ωmega-Ж.txt"},
        CodedCase{"Japanese", "??.txt", "表だ.txt", "表だ.txt"}),
    [](const auto& info) { return info.param.label; });

struct FieldCase {
    const char* label;
    std::string field;  // the whole name field, written out by hand
    bool unicodeFlag;
    RarEntryName expected;
};

class RarNameField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RarNameField, GivesTheExpectedName) {
    const RarEntryName name = NameOfRarEntry(GetParam().field, GetParam().unicodeFlag);
    EXPECT_EQ(name.name, GetParam().expected.name);
    EXPECT_EQ(name.unicode, GetParam().expected.unicode);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Fields, RarNameField,
    ::testing::Values(
        // no Unicode flag: the bytes as stored, whatever they are
        FieldCase{"NoFlag", "dir\\a\xE9.txt", false, {"dir/a\xE9.txt", false}},
        // RAR on Linux: the flag and no zero byte, the field is UTF-8
        FieldCase{"FlagWithoutCodedForm", "日本\\a.txt", true, {"日本/a.txt", true}},
        // a run corrected past 0xff: 'A' + 0xcf is 0x110, of which the low byte counts
        FieldCase{"CorrectionWrapsAround", "AB\0\x04\xC0\x80\xCF"s, true, {"АБ", true}},
        // a zero byte and only the shared high byte: nothing coded, the byte form stays
        FieldCase{"EmptyCodedForm", "ab\0\x04"s, true, {"ab", false}},
        // half a surrogate pair at the end
        FieldCase{"LoneSurrogate",
                  "a?\0\xD8\x10"
                  "a\x3D"s,
                  true,
                  {"a\xEF\xBF\xBD", true}},
        // a two-byte code with one byte left ends the form
        FieldCase{"CodedFormEndsEarly", "ab\0\x00\x20\x61\x62"s, true, {"a", true}},
        // a run longer than the byte form stops at its end
        FieldCase{"RunPastTheByteForm", "ab\0\x00\xC0\x10"s, true, {"ab", true}}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace tarnwick::testing
