// The program's translations: the texts found in the sources today are the list of English
// texts, each shipped language translates every one of them through its compiled .qm file, and
// English or C sessions load no translation at all.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <set>
#include <tuple>
#include <vector>

#include "app/Translations.h"

namespace tarnwick {
namespace {

// A text to translate; one that counts has its English plural as its comment.
struct Text {
    QString context;
    QString source;
    QString comment;
    bool operator<(const Text& other) const {
        return std::tie(context, source, comment) <
               std::tie(other.context, other.source, other.comment);
    }
};

// The texts of a Qt translation source file.
std::set<Text> TextsOf(const QString& tsFile) {
    QFile file(tsFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << tsFile.toStdString();
    QXmlStreamReader xml(&file);
    std::set<Text> texts;
    QString context;
    Text text;
    while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
        if (xml.isEndElement() && xml.name() == u"message") texts.insert(text);
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"name") context = xml.readElementText();
        if (xml.name() == u"message") text = {context, {}, {}};
        if (xml.name() == u"source") text.source = xml.readElementText();
        if (xml.name() == u"comment") text.comment = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

// What lupdate finds in the sources as they are now, as the build's update_translations does.
std::set<Text> TextsInTheSources() {
    QTemporaryDir scratch;
    const QString ts = scratch.path() + "/found_de.ts";
    QProcess lupdate;
    lupdate.start(TARNWICK_LUPDATE,
                  {"-silent", "-locations", "none", "-tr-function-alias",
                   "translate+=UiText,translate+=UiTextCount,QT_TRANSLATE_NOOP+=UI_TEXT_NOOP",
                   TARNWICK_SOURCE_DIR "/src", "-ts", ts});
    EXPECT_TRUE(lupdate.waitForFinished(120000) && lupdate.exitCode() == 0)
        << lupdate.readAllStandardError().toStdString();
    return TextsOf(ts);
}

// The list of English texts: context, a tab, the text (and for a text that counts, a tab and its
// plural), with "\n" and "\\" escaped.
std::set<Text> EnglishList() {
    QFile file(TARNWICK_ENGLISH_TEXTS);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::set<Text> texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        QStringList fields = QString::fromUtf8(line).split(u'\t');
        for (QString& field : fields) {
            field.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
        texts.insert({fields[0], fields.value(1), fields.value(2)});
    }
    return texts;
}

// What a translation must keep of its English text: printf conversions in order, and the set of
// numbered placeholders.
QStringList Conversions(const QString& text) {
    static const QRegularExpression conversion(QStringLiteral("%-?[0-9]*[sdc]|%[1-9]"));
    QStringList found;
    for (const auto& match : conversion.globalMatch(text)) found << match.captured();
    if (!found.isEmpty() && found.first().size() == 2 && found.first()[1].isDigit()) found.sort();
    return found;
}

TEST(Translations, TheEnglishTextsAreTodaysList) {
    const std::set<Text> found = TextsInTheSources();
    const std::set<Text> listed = EnglishList();
    for (const Text& text : found) {
        EXPECT_TRUE(listed.contains(text)) << "not in the list: " << text.context.toStdString()
                                           << ": " << text.source.toStdString();
    }
    for (const Text& text : listed) {
        EXPECT_TRUE(found.contains(text))
            << "no longer in the sources: " << text.context.toStdString() << ": "
            << text.source.toStdString();
    }
}

TEST(Translations, EachShippedLanguageCoversEveryText) {
    const std::set<Text> texts = EnglishList();
    ASSERT_GT(texts.size(), 100u);
    for (const char* language : {"de", "ru"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral("tarnwick_") + language, TARNWICK_QM_FOLDER));
        int sameAsEnglish = 0;
        for (const Text& text : texts) {
            const std::string where = text.context.toStdString() + ": " + text.source.toStdString();
            const QByteArray context = text.context.toUtf8();
            const QByteArray source = text.source.toUtf8();
            const QByteArray comment = text.comment.toUtf8();
            // a text that counts has a form for each number: one, a few, many
            for (int n : text.comment.isEmpty() ? std::vector{-1} : std::vector{1, 3, 5, 21}) {
                const QString translated =
                    translator.translate(context.constData(), source.constData(),
                                         comment.isEmpty() ? nullptr : comment.constData(), n);
                ASSERT_FALSE(translated.isEmpty()) << "untranslated " << where << " for " << n;
                EXPECT_EQ(Conversions(translated), Conversions(text.source)) << where;
                EXPECT_EQ(translated.contains(u"%n"), n != -1) << where;
                // a leading line break separates RAR's messages; the translation keeps it
                EXPECT_EQ(translated.startsWith(u'\n'), text.source.startsWith(u'\n')) << where;
                if (translated == text.source) ++sameAsEnglish;
            }
        }
        // only texts made of placeholders (and German's "OK") read the same in every language
        EXPECT_LE(sameAsEnglish, 4);
    }
}

TEST(Translations, EnglishAndCSessionsLoadNoTranslation) {
    const QStringList shipped = {"de", "ru"};
    const struct {
        QStringList preferred;
        QString language;
    } cases[] = {
        {{"C"}, ""},
        {{"POSIX"}, ""},
        {{"en-US", "en"}, ""},
        {{"en-GB", "de-DE"}, ""},  // English first: the later language is not wanted
        {{"de-DE", "de"}, "de"},
        {{"de-AT"}, "de"},
        {{"ru-RU", "ru"}, "ru"},
        {{"fr-FR", "ru-RU"}, "ru"},  // French is not shipped: the next language speaks
        {{"fr-FR", "fr"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageFor(c.preferred, shipped), c.language)
            << c.preferred.join(',').toStdString();
    }
}

}  // namespace
}  // namespace tarnwick
