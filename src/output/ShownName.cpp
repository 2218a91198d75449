/*
 * Copies each byte of 0x20 or above, other than 0x7F, unchanged. Every other byte is written as
 * \xHH.
 */
#include "output/ShownName.h"

namespace tarnwick {

std::string ShownName(std::string_view name) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        shown += "\\x";
        // A line feed, 0x0A, is shown as \x0A.
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 0xF];
    }
    return shown;
}

}  // namespace tarnwick
