// The warnings about rows that are written but deserve a second look (a beamwidth past the
// formula's minimum, a Theta outside 0 to 180 or so near 0 or 180 that the aiming term passes
// 60 dB), and their tally: the first of each kind is given in full, the rest in one line at the
// end. Used by the run of the table tool.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace omnidir::table {

enum class warning_kind : std::uint8_t { past_minimum, theta_outside, aiming_above_60_db };
constexpr std::size_t k_warning_kinds = 3;

// Whether a row's values call for the warning. A row may call for several.
bool past_minimum(float beamwidth);
bool theta_outside(float theta);
// `directivity` is the row's estimate: only an estimate above 60 dB can hold such a term.
bool aiming_above_60_db(float theta, float directivity);

// The warning in full, after the row's origin: "Theta 180 puts the aiming term ...".
std::string warning_text(warning_kind kind, std::string_view value_text);

class warning_tally {
  public:
    // Counts a row of this kind. `asked`: its warning would be given (command-line values are
    // warned about once each, not once a row). True when it is to be given now, in full: the
    // first of its kind.
    bool note(warning_kind kind, bool asked);
    // One line for each kind with more warnings than the one given, counting its rows:
    // "185 rows past the minimum near 185.185 degrees".
    std::vector<std::string> summary() const;

  private:
    struct count {
        std::uint64_t rows = 0;
        bool given = false;
        bool held_back = false;
    };
    std::array<count, k_warning_kinds> counts_{};
};

} // namespace omnidir::table
