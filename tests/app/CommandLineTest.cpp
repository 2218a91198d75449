#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarnwick
