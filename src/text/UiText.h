#pragma once
// The texts a person reads (errors and notices of a job), in the language of the session.
// Headless code words its messages through UiText; the program installs a translator once at
// start, before any job runs (Qt's translations, src/app/Translations.h). Without one (tests,
// tools, the benchmark) every text comes back as the English it was given.

#include <initializer_list>
#include <string>

namespace tarnwick {

// Returns the text for `english` in the translator's language; `context` groups the texts
// of one kind ("ZipCause", "RarMessage", ...). For a text that counts, `plural` is its English
// plural and `count` the number (-1 and nullptr otherwise): the translator picks the form its
// language uses for that number. Safe from any thread.
using UiTextTranslator = std::string (*)(const char* context, const char* english,
                                         const char* plural, int count);

// Installs the translator; call before any thread words a text. nullptr restores English.
void InstallUiTextTranslator(UiTextTranslator translator);

std::string UiText(const char* context, const char* english);

// A text that counts: `singular` (n == 1) or `plural` in English, in which "%n" stands for n.
// lupdate reads it as a translation with plural forms of `singular`, told apart by `plural`.
std::string UiTextCount(const char* context, const char* singular, const char* plural, int n);

// A worded text (UiText's) with its placeholders %1, %2, ... (up to %9) replaced by `arguments`
// in order, so a language may put the parts of a message in its own order. Placeholders in the
// arguments, and a placeholder without an argument, are left alone.
std::string FillPlaceholders(const std::string& pattern,
                             std::initializer_list<std::string> arguments);

}  // namespace tarnwick

// Marks a literal for translation where it is defined (a table); UiText translates it where it
// is used. Qt's lupdate finds both (tr-function aliases in res/translations/CMakeLists.txt), as
// long as the context and the text are literals.
#define UI_TEXT_NOOP(context, english) english
