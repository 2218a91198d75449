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

}  // namespace
}  // namespace tarnwick
