#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "text/CodePageConversion.h"
#include "text/CodePageDetector.h"

namespace tarnwick::text {
namespace {

// The test's own way into a code page, so the detector is judged on bytes it did not make.
std::string Encoded(const std::string& utf8, const char* codePage) {
    const iconv_t converter = iconv_open(codePage, "UTF-8");
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    iconv(converter, &in, &inLeft, &next, &outLeft);
    iconv_close(converter);
    EXPECT_EQ(inLeft, 0u) << utf8 << " in " << codePage;
    out.resize(out.size() - outLeft);
    return out;
}

const std::vector<std::string> kRussian = {"Документы/Отчёт за 2023 год.docx",
                                           "Документы/Договор аренды.pdf", "Фото/Море.jpg",
                                           "Список покупок.txt"};
const std::vector<std::string> kRussianFew = {"Письмо.txt", "Привет.doc"};
// Too short for uchardet, which takes them for Greek, Hebrew or Western (unar shows the
// Windows-1251 pair in Hebrew letters): the letter case tells.
const std::vector<std::string> kRussianShort = {"Отчёт.txt", "Счёт.doc"};
const std::vector<std::string> kRussianOne = {"Отчёт за год.txt"};
// Capitals in KOI8-R are small letters in Windows-1251 and the other way round, so the letter case
// ties: which letters follow which tells.
const std::vector<std::string> kRussianBothCases = {"ПРИВЕТ", "привет"};
const std::vector<std::string> kRussianCapitals = {"ПРИВЕТ.txt"};
// uchardet takes this for KOI8-R when it is Windows-1251, and for Greek when it is KOI8-R.
const std::vector<std::string> kRussianCapitalsMisread = {"ДОКУМЕНТЫ"};
const std::vector<std::string> kJapanese = {"報告書/売上報告.xlsx", "写真/海の写真.jpg",
                                            "買い物リスト.txt", "契約書.pdf"};
const std::vector<std::string> kChinese = {"文件/年度报告.docx", "照片/海边.jpg", "购物清单.txt"};
const std::vector<std::string> kGerman = {"Übersicht/Größe.txt", "Bücher/Schöne Grüße.doc",
                                          "Straße.txt"};

struct DetectCase {
    const char* label;
    const std::vector<std::string>* names;
    const char* encoding;  // what the test writes them in
    const char* expected;  // empty: no confident guess
};

class DetectCodePageTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectCodePageTest, NamesTheCodePageOrNothing) {
    const auto& param = GetParam();
    std::vector<std::string> raw;
    for (const auto& name : *param.names) raw.push_back(Encoded(name, param.encoding));
    const auto detected = DetectCodePage(raw);
    if (std::string(param.expected).empty()) {
        EXPECT_FALSE(detected) << *detected;
        return;
    }
    ASSERT_TRUE(detected);
    EXPECT_EQ(*detected, param.expected);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(ToUtf8(raw[i], *detected), (*param.names)[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NameSets, DetectCodePageTest,
    ::testing::Values(DetectCase{"cp866", &kRussian, "CP866", "CP866"},
                      DetectCase{"koi8r", &kRussian, "KOI8-R", "KOI8-R"},
                      DetectCase{"cp1251", &kRussian, "CP1251", "CP1251"},
                      DetectCase{"koi8r_two_names", &kRussianFew, "KOI8-R", "KOI8-R"},
                      DetectCase{"short_cp866", &kRussianShort, "CP866", "CP866"},
                      DetectCase{"short_koi8r", &kRussianShort, "KOI8-R", "KOI8-R"},
                      DetectCase{"short_cp1251", &kRussianShort, "CP1251", "CP1251"},
                      DetectCase{"one_koi8r", &kRussianOne, "KOI8-R", "KOI8-R"},
                      DetectCase{"one_cp1251", &kRussianOne, "CP1251", "CP1251"},
                      DetectCase{"both_cases_koi8r", &kRussianBothCases, "KOI8-R", "KOI8-R"},
                      DetectCase{"both_cases_cp1251", &kRussianBothCases, "CP1251", "CP1251"},
                      DetectCase{"capitals_koi8r", &kRussianCapitals, "KOI8-R", "KOI8-R"},
                      DetectCase{"capitals_cp1251", &kRussianCapitals, "CP1251", "CP1251"},
                      DetectCase{"misread_koi8r", &kRussianCapitalsMisread, "KOI8-R", "KOI8-R"},
                      DetectCase{"misread_cp1251", &kRussianCapitalsMisread, "CP1251", "CP1251"},
                      DetectCase{"cp932", &kJapanese, "CP932", "CP932"},
                      DetectCase{"eucjp", &kJapanese, "EUC-JP", "EUC-JP"},
                      DetectCase{"gb18030", &kChinese, "GB18030", "GB18030"},
                      DetectCase{"utf8", &kJapanese, "UTF-8", "UTF-8"},
                      // Latin code pages cannot be told from CP437: no guess.
                      DetectCase{"cp1252", &kGerman, "CP1252", ""},
                      DetectCase{"cp437", &kGerman, "CP437", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DetectCodePage, WeakEvidenceGivesNoGuess) {
    EXPECT_FALSE(DetectCodePage({Encoded("テスト.txt", "CP932")}));
    EXPECT_FALSE(DetectCodePage({Encoded("Акт", "CP866")}));  // three letters
    // In capitals or small letters alone, and with letter pairs nearly as likely either way.
    EXPECT_FALSE(DetectCodePage({Encoded("ВИДЕО", "CP1251")}));
    // Short Western names: every Cyrillic reading mixes alphabets in a word.
    for (const char* codePage : {"CP437", "CP850", "CP1252"}) {
        for (const std::vector<std::string>& names :
             {std::vector<std::string>{"Größe.txt", "Übersicht.doc"},
              {"café.txt", "naïve.doc", "Résumé.pdf"},
              {"Años.xls", "Señor.doc", "Niño.txt"},
              {"Fête à Noël.doc", "Über.txt"}}) {
            std::vector<std::string> raw;
            for (const auto& name : names) raw.push_back(Encoded(name, codePage));
            EXPECT_FALSE(DetectCodePage(raw)) << names.front() << " in " << codePage;
        }
    }
    EXPECT_FALSE(DetectCodePage({}));
    EXPECT_FALSE(DetectCodePage({"plain.txt", "ascii/only.doc"}));
}

TEST(ToUtf8, RefusesBytesWithoutMeaningInTheCodePage) {
    EXPECT_EQ(ToUtf8("caf\x82", "CP437"), "café");
    EXPECT_FALSE(ToUtf8("\x81\x20", "CP932"));  // a lead byte without its trail byte
    EXPECT_FALSE(ToUtf8("x", "NO-SUCH-CODE-PAGE"));
}

TEST(IsUtf8, AcceptsWellFormedTextOnly) {
    EXPECT_TRUE(IsUtf8("na\u00efve \u65e5\u672c \U0001F600"));
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3",
                            "\x80", "caf\xE9"}) {
        EXPECT_FALSE(IsUtf8(bad)) << bad;
    }
}

}  // namespace
}  // namespace tarnwick::text
