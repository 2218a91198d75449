#pragma once
// The program's language: its own texts and Qt's (the OK button, the file dialogs) in the first
// language of the session's list that Tarnwick speaks (LANGUAGE, else LC_ALL, LC_MESSAGES or
// LANG, as Qt reads them). English, or a C locale, loads nothing: every text stays as written.

#include <QString>
#include <QStringList>

namespace tarnwick {

// Where the program's .qm files are: share/tarnwick/translations beside the program's bin
// folder, in a build tree as in an installed one.
QString TranslationsFolder();

// The language to speak for these preferred languages (QLocale's uiLanguages form, "de-DE"),
// given the languages with a translation: "de" or "ru", or "" for English. The first preferred
// language that is English or C, or that has a translation, decides.
QString LanguageFor(const QStringList& preferred, const QStringList& available);

// Loads and installs the translations of the session's language, also for the texts that
// headless code words (UiText); returns that language, "" for English. Call once, after the
// application exists and before any window or job.
QString InstallTranslations();

// The language InstallTranslations installed, "" for English (and before it ran).
QString LanguageInUse();

}  // namespace tarnwick
