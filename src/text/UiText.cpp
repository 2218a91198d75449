/*
 * Texts go through one translator function kept in an atomic pointer: it is installed once and
 * loaded again on every call, and when none is installed the English passed in comes back
 * unchanged.
 */
#include "text/UiText.h"

#include <atomic>

namespace tarnwick {
namespace {

std::atomic<UiTextTranslator> g_translator{nullptr};

}  // namespace

void InstallUiTextTranslator(UiTextTranslator translator) {
    g_translator.store(translator);
}

std::string UiText(const char* context, const char* english) {
    const UiTextTranslator translator = g_translator.load();
    return translator ? translator(context, english, nullptr, -1) : std::string(english);
}

std::string UiTextCount(const char* context, const char* singular, const char* plural, int n) {
    const UiTextTranslator translator = g_translator.load();
    std::string text = translator ? translator(context, singular, plural, n)
                                  : std::string(n == 1 ? singular : plural);
    // The search starts again at `at`, where the number was just inserted, and a number holds no
    // "%n"; so with n = 5, "%n files" becomes "5 files", and each "%n" is replaced once.
    for (auto at = text.find("%n"); at != std::string::npos; at = text.find("%n", at)) {
        text.replace(at, 2, std::to_string(n));
    }
    return text;
}

std::string FillPlaceholders(const std::string& pattern,
                             std::initializer_list<std::string> arguments) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // When `next` is below '1' this wraps to a huge value, but the checks on `next` in the
        // condition come first.
        const auto index = static_cast<std::size_t>(next - '1');
        // For "%2" with two arguments the second argument is appended and ++i skips the digit;
        // arguments are never rescanned.
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < arguments.size()) {
            text += *(arguments.begin() + index);
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace tarnwick
