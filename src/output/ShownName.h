#pragma once
// How a stored name or a path appears in a message. Names come from archives, and an archive may
// put any byte in them: a line feed in a name would split a message that is meant to be one line,
// and an escape sequence could move a terminal's cursor. Every control character (0x00-0x1F and
// 0x7F) is shown as \xHH, two upper-case hex digits: one form for all of them, which reads the
// same whether or not the reader knows C's short escapes. Everything else, a backslash included,
// is shown as it is, so a Windows-style name reads as its writer meant it.

#include <string>
#include <string_view>

namespace tarnwick {

std::string ShownName(std::string_view name);

}  // namespace tarnwick
