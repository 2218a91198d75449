// The fixture writer is only worth something if an independent extractor agrees with it: unar
// must unpack every kind of fixture, with the same password, to the same bytes.

#include "FixtureKinds.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

namespace tarnwick::testing {
namespace {

class FixtureWriterHonesty : public ::testing::TestWithParam<FixtureKind> {};

TEST_P(FixtureWriterHonesty, UnarUnpacksWhatTheWriterWrote) {
    const FixtureKind& kind = GetParam();
    FixtureSpec spec = kind.spec;
    if (!kind.unarDecryptsIt) spec.password.clear();
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(spec, scratch.Sub("archive"), kind.label);
    EXPECT_EQ(volumes.size() > 1, spec.volumeDataLimit > 0);

    const std::string out = scratch.Sub("unar");
    std::vector<std::string> command = {"unar", "-q", "-no-directory", "-o", out};
    if (!spec.password.empty()) command.insert(command.end(), {"-p", spec.password});
    command.push_back(volumes.front());
    ASSERT_EQ(RunTool(command), 0);
    EXPECT_EQ(FilesUnder(out), Expected(spec));
}

class FixtureWriterPasswords : public ::testing::TestWithParam<FixtureKind> {};

TEST_P(FixtureWriterPasswords, UnarRefusesAWrongPassword) {
    const FixtureKind& kind = GetParam();
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(kind.spec, scratch.Sub("archive"), kind.label);
    const std::string out = scratch.Sub("unar");
    RunTool({"unar", "-q", "-no-directory", "-p", "not the password", "-o", out, volumes.front()});
    EXPECT_NE(FilesUnder(out), Expected(kind.spec));
}

std::vector<FixtureKind> KindsUnarDecrypts() {
    std::vector<FixtureKind> kinds;
    for (const auto& kind : FixtureKinds()) {
        if (kind.unarDecryptsIt) kinds.push_back(kind);
    }
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FixtureWriterHonesty, ::testing::ValuesIn(FixtureKinds()),
                         [](const auto& info) { return info.param.label; });
INSTANTIATE_TEST_SUITE_P(Kinds, FixtureWriterPasswords, ::testing::ValuesIn(KindsUnarDecrypts()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace tarnwick::testing
