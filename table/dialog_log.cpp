// Reading the dialog's log lines.
#include "table/dialog_log.h"

namespace omnidir::table {
namespace {

// The dialog's own texts, as its records write them.
constexpr std::string_view k_title = " Omnidirectional directivity from beamwidth";
constexpr std::string_view k_supplement = " Supplement to Corvantis by Halbrecht";
constexpr std::string_view k_echo = " Omnidirectional beamwidth: ";
constexpr std::string_view k_echo_theta = " Pointing (Theta): ";
constexpr std::string_view k_result = " Omni pattern directivity:    ";
// The echo's beamwidth field, eight wide with two decimals.
constexpr std::size_t k_beamwidth_width = 8;

// Only spaces go, not tabs; a text of spaces alone comes back empty, which read_log_line counts as
// a header line.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

bool is_log_title(std::string_view line) {
    return line == k_title;
}

log_line read_log_line(std::string_view line) {
    // The kind starts as `other`, so a line that matches no label, or an echo whose second label
    // is not in its place, keeps it.
    log_line l;
    if (trimmed(line).empty() || line == k_title || line == k_supplement) {
        l.kind = log_line_kind::header;
    } else if (line.substr(0, k_echo.size()) == k_echo) {
        const std::string_view rest = line.substr(k_echo.size());
        // The length is tested first because substr throws when its start lies past the end. After
        // the first label, `   65.00 Pointing (Theta): 10` gives the beamwidth `65.00` from its
        // eight columns and the theta `10` from what follows the second label.
        if (rest.size() > k_beamwidth_width &&
            rest.substr(k_beamwidth_width, k_echo_theta.size()) == k_echo_theta) {
            l.kind = log_line_kind::echo;
            l.beamwidth = trimmed(rest.substr(0, k_beamwidth_width));
            l.theta = trimmed(rest.substr(k_beamwidth_width + k_echo_theta.size()));
        }
    } else if (line.substr(0, k_result.size()) == k_result) {
        l.kind = log_line_kind::result;
        l.result = trimmed(line.substr(k_result.size()));
    }
    return l;
}

std::string unreadable_log_field(std::string_view field) {
    if (field.find('*') != std::string_view::npos)
        return "the log shows " + std::string(field) + ": the value was too wide for its field";
    // The text is not parsed: an `e` or `E` anywhere in it counts as exponent form.
    if (field.find_first_of("Ee") != std::string_view::npos)
        return "the log shows only " + std::string(field) +
               ": the value was too small for its field";
    return std::string();
}

} // namespace omnidir::table
