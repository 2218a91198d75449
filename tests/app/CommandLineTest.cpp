#include <gtest/gtest.h>

#include <optional>

#include "app/CommandLine.h"

namespace tarnwick {
namespace {

struct CommandLineCase {
    QStringList arguments;
    QStringList expected;
};

TEST(CommandLine, ArgumentsBecomePaths) {
    const QString cwd = QStringLiteral("/home/user/Downloads");
    const CommandLineCase cases[] = {
        {{"tarnwick"}, {}},
        {{"tarnwick", "/data/a.zip", "/data/b.rar"}, {"/data/a.zip", "/data/b.rar"}},
        {{"tarnwick", "-x"}, {"/home/user/Downloads/x"}},
        {{"tarnwick", "-/data/a.zip"}, {"/data/a.zip"}},
        // The shell hands a quoted path with spaces over as one argument.
        {{"tarnwick", "/data/my photos.zip"}, {"/data/my photos.zip"}},
        {{"tarnwick", "pics.zip"}, {"/home/user/Downloads/pics.zip"}},
        {{"tarnwick", "../pics.zip"}, {"/home/user/pics.zip"}},
    };
    for (const auto& c : cases) {
        CCustomCommandLineInfo info;
        ParseCommandLine(c.arguments, cwd, info);
        EXPECT_EQ(info.m_arrArgs, c.expected) << c.arguments.join(' ').toStdString();
    }
}

// Only an exact "--help" or "--version" in first place asks for text; anything else stays a path.
TEST(CommandLine, HelpAndVersionOnlyAsTheFirstArgument) {
    struct Case {
        QStringList arguments;
        std::optional<QString> startOfText;
    };
    const Case cases[] = {
        {{"tarnwick", "--version"}, "Tarnwick 2.0\n"},
        {{"tarnwick", "--help"}, "Usage: tarnwick [ARCHIVE]\n"},
        {{"tarnwick", "--version", "a.zip"}, "Tarnwick 2.0\n"},
        {{"tarnwick"}, std::nullopt},
        {{"tarnwick", "a.zip", "--help"}, std::nullopt},
        {{"tarnwick", "-help"}, std::nullopt},
        {{"tarnwick", "--Help"}, std::nullopt},
        {{"tarnwick", "--versions"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QString> text = InformationTextFor(c.arguments);
        const std::string context = c.arguments.join(' ').toStdString();
        ASSERT_EQ(text.has_value(), c.startOfText.has_value()) << context;
        EXPECT_TRUE(!text || text->startsWith(*c.startOfText)) << context;
    }
}

// Only an exact "--create-zip" in first place packs; its path is taken as it stands, a leading
// '-' included, and made absolute. Without a path it is a usage error, never a path of its own.
TEST(CommandLine, CreateZipOnlyAsTheFirstArgumentWithAPath) {
    const QString cwd = QStringLiteral("/home/user");
    struct Case {
        QStringList arguments;
        std::optional<QString> source;
        bool usageError;
    };
    const Case cases[] = {
        {{"tarnwick", "--create-zip", "/data/photos"}, "/data/photos", false},
        {{"tarnwick", "--create-zip", "notes.txt", "more"}, "/home/user/notes.txt", false},
        {{"tarnwick", "--create-zip", "-dash"}, "/home/user/-dash", false},
        {{"tarnwick", "--create-zip", "../my folder"}, "/home/my folder", false},
        {{"tarnwick", "--create-zip"}, std::nullopt, true},
        {{"tarnwick", "--create-zip", ""}, "", true},
        {{"tarnwick", "a.zip", "--create-zip", "x"}, std::nullopt, false},
        {{"tarnwick", "-create-zip", "x"}, std::nullopt, false},
        {{"tarnwick", "--create-zip=x"}, std::nullopt, false},
        {{"tarnwick"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const std::string context = c.arguments.join(' ').toStdString();
        EXPECT_EQ(CreateZipPathFor(c.arguments, cwd), c.source) << context;
        EXPECT_EQ(UsageErrorFor(c.arguments).has_value(), c.usageError) << context;
    }
}

}  // namespace
}  // namespace tarnwick
