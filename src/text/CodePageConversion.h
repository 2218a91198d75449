#pragma once
// Bytes in a legacy code page turned into UTF-8, through iconv.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::text {

// `bytes` in `codePage` (an iconv name) as UTF-8; nothing when a byte sequence has no meaning
// in that code page or iconv does not know it.
std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& codePage);

// True when `bytes` are well-formed UTF-8 (overlong forms and surrogates refused).
bool IsUtf8(std::string_view bytes);

}  // namespace tarnwick::text
