#include "text/CodePageDetector.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "text/CodePageConversion.h"
#include "text/RussianReading.h"

namespace tarnwick::text {
namespace {

// uchardet 0.0.7 (Debian 12) names its best guess and gives no confidence, so the guess is
// weighed here. Below this many non-ASCII bytes it is no better than chance.
constexpr std::size_t kLeastEvidence = 8;
// Short Russian text comes out of uchardet as Greek or Hebrew (so unar, which relies on a
// detector of the same family, shows such names in Hebrew letters): those guesses need more.
constexpr std::size_t kLeastEvidenceForGreekOrHebrew = 32;
// The Russian reading needs a few letters to tell the code pages apart.
constexpr std::size_t kLeastEvidenceForRussian = 4;

// The guesses taken, by uchardet's name, with the iconv name to convert with. Latin code pages
// are left out: the detector cannot tell them from CP437, ZIP's own default, and guesses them
// for short names in any single-byte code page. Where Windows uses a superset of the standard
// code page (Shift_JIS, EUC-KR, Big5), the superset converts.
struct Accepted {
    std::string_view detected;
    const char* codePage;
    bool greekOrHebrew = false;
};
constexpr Accepted kAccepted[] = {
    {"UTF-8", "UTF-8"},
    {"IBM866", "CP866"},
    {"KOI8-R", "KOI8-R"},
    {"WINDOWS-1251", "CP1251"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"MAC-CYRILLIC", "MAC-CYRILLIC"},
    {"IBM855", "IBM855"},
    {"SHIFT_JIS", "CP932"},
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"GB18030", "GB18030"},
    {"BIG5", "CP950"},
    {"EUC-TW", "EUC-TW"},
    {"EUC-KR", "CP949"},
    {"ISO-8859-7", "ISO-8859-7", true},
    {"WINDOWS-1253", "CP1253", true},
    {"ISO-8859-8", "ISO-8859-8", true},
    {"WINDOWS-1255", "CP1255", true},
    {"ISO-8859-6", "ISO-8859-6"},
    {"WINDOWS-1256", "CP1256"},
    {"TIS-620", "TIS-620"},
};

std::size_t NonAsciiBytes(const std::vector<std::string>& names) {
    std::size_t count = 0;
    for (const auto& name : names) {
        count += static_cast<std::size_t>(std::count_if(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        }));
    }
    return count;
}

std::string Detect(const std::vector<std::string>& names) {
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                         uchardet_delete);
    if (!detector) return {};
    for (const auto& name : names) {
        // One name a line, as the detector is trained on running text.
        if (uchardet_handle_data(detector.get(), name.data(), name.size()) != 0 ||
            uchardet_handle_data(detector.get(), "\n", 1) != 0) {
            return {};
        }
    }
    uchardet_data_end(detector.get());
    return uchardet_get_charset(detector.get());
}

// uchardet's guess when it is strong enough to take.
std::optional<std::string> DetectorGuess(const std::vector<std::string>& names,
                                         std::size_t evidence) {
    if (evidence < kLeastEvidence) return std::nullopt;
    const std::string detected = Detect(names);
    const auto accepted = std::find_if(std::begin(kAccepted), std::end(kAccepted),
                                       [&](const Accepted& a) { return a.detected == detected; });
    if (accepted == std::end(kAccepted)) return std::nullopt;
    if (accepted->greekOrHebrew && evidence < kLeastEvidenceForGreekOrHebrew) return std::nullopt;
    for (const auto& name : names) {
        if (!ToUtf8(name, accepted->codePage)) return std::nullopt;
    }
    return std::string(accepted->codePage);
}

}  // namespace

std::optional<std::string> DetectCodePage(const std::vector<std::string>& names) {
    const std::size_t evidence = NonAsciiBytes(names);
    auto guess = DetectorGuess(names, evidence);
    // uchardet mistakes one Cyrillic code page for another in about one short name in ten
    // (most often a name in capitals): the Russian reading is asked first whenever the guess is
    // one of its code pages or nothing.
    if (guess && !IsRussianCodePage(*guess)) return guess;
    if (evidence >= kLeastEvidenceForRussian) {
        if (auto russian = RussianCodePage(names)) return russian;
    }
    return guess;
}

}  // namespace tarnwick::text
