/*
 * Decodes legacy RAR names in two passes. The first pass gathers every name that has no Unicode
 * form and is not UTF-8, so a single code page is detected from all of them. The second converts
 * each such name with that page, then CP437, and keeps the stored bytes only if both conversions
 * fail.
 */
#include "rar/RarLegacyNames.h"

#include <algorithm>
#include <optional>
#include <string>

#include "text/CodePageConversion.h"
#include "text/CodePageDetector.h"

namespace tarnwick {
namespace {

constexpr char kDefaultCodePage[] = "CP437";

bool NeedsCodePage(const RarEntryHeader& entry) {
    return !entry.nameHasUnicodeForm && !text::IsUtf8(entry.storedName);
}

}  // namespace

void DecodeLegacyNames(std::vector<RarEntryHeader>& entries) {
    std::vector<std::string> legacy;
    for (const auto& entry : entries) {
        if (NeedsCodePage(entry)) legacy.push_back(entry.storedName);
    }
    // Without such names no detection runs, and every entry keeps the name it already has.
    if (legacy.empty()) return;
    const std::string codePage = text::DetectCodePage(legacy).value_or(kDefaultCodePage);
    for (auto& entry : entries) {
        if (!NeedsCodePage(entry)) continue;
        // every byte has a meaning in CP437, so the fallback always converts
        std::string name =
            text::ToUtf8(entry.storedName, codePage)
                .value_or(
                    text::ToUtf8(entry.storedName, kDefaultCodePage).value_or(entry.storedName));
        std::replace(name.begin(), name.end(), '\\', '/');
        entry.name = std::move(name);
    }
}

}  // namespace tarnwick
