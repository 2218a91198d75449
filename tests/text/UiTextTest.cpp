#include <gtest/gtest.h>

#include <cstring>

#include "text/UiText.h"

namespace tarnwick {
namespace {

// A stand-in language that words the one message it knows with its parts swapped.
std::string Swapped(const char* context, const char* english, const char*, int) {
    if (std::strcmp(context, "Test") == 0 && std::strcmp(english, "Cannot create %1: %2") == 0) {
        return "%2 - %1 kann nicht erstellt werden";
    }
    return english;
}

TEST(UiText, EnglishWithoutATranslatorAndTheTranslatorsWordsWithOne) {
    EXPECT_EQ(UiText("Test", "Cannot create %1: %2"), "Cannot create %1: %2");
    EXPECT_EQ(FillPlaceholders(UiText("Test", "Cannot create %1: %2"),
                               {"/a/%2", "a folder is in the way"}),
              "Cannot create /a/%2: a folder is in the way");
    InstallUiTextTranslator(Swapped);
    EXPECT_EQ(FillPlaceholders(UiText("Test", "Cannot create %1: %2"), {"/a/%2", "Is a directory"}),
              "Is a directory - /a/%2 kann nicht erstellt werden");
    EXPECT_EQ(UiText("Test", "Unknown"), "Unknown");
    // a placeholder without an argument, and a lone percent sign, stay as they are
    EXPECT_EQ(FillPlaceholders(UiText("Test", "100% of %1 in %3"), {"a"}), "100% of a in %3");
    InstallUiTextTranslator(nullptr);
    EXPECT_EQ(UiText("Test", "Cannot create %1: %2"), "Cannot create %1: %2");
    for (const auto& [n, text] : {std::pair{1, "1 older file"}, std::pair{0, "0 older files"},
                                  std::pair{12, "12 older files"}}) {
        EXPECT_EQ(UiTextCount("Test", "%n older file", "%n older files", n), text);
    }
}

}  // namespace
}  // namespace tarnwick
