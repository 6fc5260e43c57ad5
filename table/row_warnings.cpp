// Warnings about rows.
#include "table/row_warnings.h"

#include "numbers/directivity.h"
#include "numbers/inverse_search.h"
#include "table/output_formats.h"

namespace omnidir::table {
namespace {

constexpr float k_theta_low = 0.0f;
constexpr float k_theta_high = 180.0f;
// Below this sine the aiming term 10 log10(1/sin) passes 60 dB: within about 0.00006 degrees of
// 0 or 180, and at 180 itself, whose sine is about 1.7e-8 only because the degree factor lies
// just below pi/180. There the estimate says more about the rounding than about the antenna.
constexpr double k_smallest_trusted_sine = 1e-6;
// The beamwidth term is never below 0.37 dB, so an estimate of 60 dB or less holds no aiming
// term above 60 dB: the sine need not be computed again for it.
constexpr float k_aiming_limit_db = 60.0f;

std::string branch_end_text() {
    return rendered(branch_end(), 3);
}

} // namespace

bool past_minimum(float beamwidth) {
    return beamwidth > branch_end();
}

bool theta_outside(float theta) {
    return !(theta >= k_theta_low && theta <= k_theta_high);
}

bool aiming_above_60_db(float theta, float directivity) {
    if (!(directivity > k_aiming_limit_db))
        return false;
    // The sine exactly as the estimate takes it.
    const double radians = static_cast<double>(theta) * static_cast<double>(k_degrees_to_radians);
    const math_outcome s = sine_outcome(to_extended(radians));
    if (s.error)
        return false;
    const double sine = to_double(s.value);
    return sine > 0.0 && sine < k_smallest_trusted_sine;
}

std::string warning_text(warning_kind kind, std::string_view value_text) {
    const std::string v(value_text);
    switch (kind) {
    case warning_kind::past_minimum:
        return "beamwidth " + v + " is past the formula's minimum near " + branch_end_text() +
               " degrees, where the estimate rises again";
    case warning_kind::theta_outside:
        return "Theta " + v + " is outside 0 to 180 degrees";
    case warning_kind::aiming_above_60_db:
        return "Theta " + v +
               " puts the aiming term above 60 dB (its sine is below 1e-6), where the estimate "
               "says more about the rounding than about the antenna";
    }
    return v;
}

bool warning_tally::note(warning_kind kind, bool asked) {
    count& c = counts_[static_cast<std::size_t>(kind)];
    ++c.rows;
    if (!asked)
        return false;
    if (!c.given) {
        c.given = true;
        return true;
    }
    c.held_back = true;
    return false;
}

std::vector<std::string> warning_tally::summary() const {
    static constexpr std::array<std::string_view, k_warning_kinds> k_what = {
        "past the minimum near ", "with Theta outside 0 to 180 degrees",
        "with the aiming term above 60 dB"};
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < k_warning_kinds; ++k) {
        const count& c = counts_[k];
        if (!c.held_back)
            continue;
        std::string line = std::to_string(c.rows) + " rows " + std::string(k_what[k]);
        if (static_cast<warning_kind>(k) == warning_kind::past_minimum)
            line += branch_end_text() + " degrees";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace omnidir::table
