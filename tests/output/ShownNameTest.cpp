// Names from archives in messages: one line, nothing a terminal acts on.

#include <gtest/gtest.h>

#include <string>

#include "output/ShownName.h"

namespace tarnwick {
namespace {

TEST(ShownName, ControlCharactersAreShownAsHexEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/name.txt", "plain/name.txt"},
        {"two\nlines", "two\\x0Alines"},
        {"bell\a\r\t", "bell\\x07\\x0D\\x09"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7F"},
        {"back\\slash", "back\\slash"},                            // kept as written
        {"caf\xc3\xa9 \xe2\x80\xa8", "caf\xc3\xa9 \xe2\x80\xa8"},  // UTF-8 untouched
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(ShownName(name), shown);
}

}  // namespace
}  // namespace tarnwick
