// The table tool's messages on standard error: one line each, whatever bytes the files and the
// command line put into them. Used by the run and by the command line.
#pragma once

#include <string>
#include <string_view>

namespace omnidir::table {

// The text as a message shows it: every control byte (NUL, CR, LF, tab and the other C0 bytes,
// and DEL) as \xHH, so that a field's bytes can neither cut the line, nor end it, nor act on the
// terminal. Every other byte passes unchanged.
std::string shown(std::string_view text);

// "omnidir-table: " and the message, shown, and a line end.
void say(std::string_view message);

} // namespace omnidir::table
