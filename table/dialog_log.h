// The dialog's own log file read back: its header, then an echo line and a result line for every
// pair it computed, each line ending in CR LF. Used by the table tool's reading of its input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace omnidir::table {

// Whether a line (its line end removed) is the title line that opens the dialog's log.
bool is_log_title(std::string_view line);

enum class log_line_kind : std::uint8_t {
    header, // blank, the title or the line under it
    echo,   // the pair as the dialog read it
    result, // the estimate
    other,  // no line of a log
};

struct log_line {
    log_line_kind kind = log_line_kind::other;
    std::string_view beamwidth; // echo: the fields, blanks around them removed
    std::string_view theta;
    std::string_view result; // result: the field
};

log_line read_log_line(std::string_view line);

// Why a logged field cannot be read back as the value the dialog read: the field's asterisks (the
// value was too wide for it) or its exponent form (the value was too small to show). Empty when
// it can be.
std::string unreadable_log_field(std::string_view field);

} // namespace omnidir::table
