/*
 * Converts text from a named code page to UTF-8 with a single iconv call, and checks whether bytes
 * already form well-formed UTF-8 by decoding each sequence in turn.
 */
#include "text/CodePageConversion.h"

#include <iconv.h>

#include <cstdint>

namespace tarnwick::text {

std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& codePage) {
    const iconv_t converter = iconv_open("UTF-8", codePage.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // No code page takes more than 4 UTF-8 bytes for one of its bytes.
    std::string converted(bytes.size() * 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = converted.data();
    std::size_t outLeft = converted.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    // Any conversion error or unconverted input gives nullopt; no partial result is returned.
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    // outLeft is the unused room, so the string keeps only the bytes written.
    converted.resize(converted.size() - outLeft);
    return converted;
}

bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int follow = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            point = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the input: size 3, i 1, follow 2 fails.
        if (i + static_cast<std::size_t>(follow) >= bytes.size()) return false;
        for (int k = 1; k <= follow; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            point = point << 6 | (next & 0x3F);
        }
        // Overlong forms, values past U+10FFFF and surrogates are rejected: E0 80 80 decodes to 0,
        // under 0x800.
        const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (point < smallest[follow] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

}  // namespace tarnwick::text
