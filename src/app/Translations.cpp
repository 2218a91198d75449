/*
 * Picks the session's language from the .qm files found in the translations folder, and installs
 * Tarnwick's translator and Qt's for it. InstallTranslations lists the available files, asks
 * LanguageFor which language to use, then loads them. The same translation also reaches headless
 * UiText through TranslateUiText. The chosen language is kept in g_language for LanguageInUse.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "text/UiText.h"

namespace tarnwick {
namespace {

QString g_language;

std::string TranslateUiText(const char* context, const char* english, const char* plural,
                            int count) {
    return QCoreApplication::translate(context, english, plural, count).toStdString();
}

QStringList AvailableLanguages() {
    QStringList languages;
    const QStringList files =
        QDir(TranslationsFolder()).entryList({QStringLiteral("tarnwick_*.qm")});
    // tarnwick_de.qm speaks "de"
    for (const QString& file : files)
        languages << QFileInfo(file).completeBaseName().section(u'_', 1);
    return languages;
}

}  // namespace

QString TranslationsFolder() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../share/tarnwick/translations");
}

QString LanguageFor(const QStringList& preferred, const QStringList& available) {
    for (const QString& entry : preferred) {
        // Only the primary subtag counts, lowercased: "de-DE" gives "de" and "pt_BR" gives "pt".
        const QString language = entry.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (language == u"en" || language == u"c" || language == u"posix") return {};
        if (available.contains(language)) return language;
    }
    return {};
}

QString InstallTranslations() {
    const QString language = LanguageFor(QLocale::system().uiLanguages(), AvailableLanguages());
    if (language.isEmpty()) return {};
    // Both live as long as the process: the application holds them by pointer.
    static QTranslator own;
    static QTranslator qt;
    // When Tarnwick's own file fails to load, nothing is installed and the function returns "",
    // even if Qt's file exists.
    if (!own.load(QStringLiteral("tarnwick_") + language, TranslationsFolder())) return {};
    QCoreApplication::installTranslator(&own);
    // Qt's base translation is optional: without it, Tarnwick's texts are still translated.
    if (qt.load(QStringLiteral("qtbase_") + language,
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qt);
    }
    InstallUiTextTranslator(TranslateUiText);
    g_language = language;
    return language;
}

QString LanguageInUse() {
    return g_language;
}

}  // namespace tarnwick
