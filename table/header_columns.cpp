// The columns a header names.
#include "table/header_columns.h"

#include <array>

namespace omnidir::table {
namespace {

// Finds which columns of a header hold the beamwidth and Theta. Each name is lowered and trimmed,
// parted from its unit and stripped of separators before it is compared with these lists, so their
// entries must have small ASCII letters and no separators. columns_named then counts the matches:
// one of each settles the pick, two columns can fall back on position, and other headers end in a
// message in `wrong`.
constexpr std::array<std::string_view, 3> k_beamwidth_names = {"beamwidth", "bw", "hpbw"};
// "θ" in UTF-8, small and capital.
constexpr std::array<std::string_view, 5> k_theta_names = {"theta", "pointing", "pointingangle",
                                                           "\xCE\xB8", "\xCE\x98"};
// The degree sign must stay last: without_unit takes the last entry as the one unit that needs no
// separator before it.
constexpr std::array<std::string_view, 5> k_degree_units = {"deg", "degs", "degree", "degrees",
                                                            "\xC2\xB0"};
// Angles in other units: named so that they are refused, not read as degrees.
constexpr std::array<std::string_view, 6> k_other_units = {"rad",     "rads", "radian",
                                                           "radians", "mrad", "grad"};

bool any_of(std::string_view s, const auto& names) {
    for (const std::string_view n : names)
        if (s == n)
            return true;
    return false;
}

bool separator(char c) {
    return c == ' ' || c == '_' || c == '-' || c == '/' || c == '\t' || c == '\n' || c == '\r';
}

// Drops every kind of separator at both ends, not only blanks, so the "theta/" left of "theta/deg"
// becomes "theta".
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && separator(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && separator(s.back()))
        s.remove_suffix(1);
    return s;
}

// A name without its unit: "beamwidth (deg)", "beamwidth [deg]", "beamwidth_deg", "theta deg",
// "theta/deg", "theta°". `unit` gets the unit, empty when there is none.
std::string_view without_unit(std::string_view name, std::string_view& unit) {
    unit = std::string_view();
    if (!name.empty() && (name.back() == ')' || name.back() == ']')) {
        const char open = name.back() == ')' ? '(' : '[';
        const std::size_t at = name.rfind(open);
        if (at != std::string_view::npos) {
            // In "theta (deg)" the size is 11 and the bracket stands at 6, so the unit has 11 - 6
            // - 2 = 3 characters.
            unit = trimmed(name.substr(at + 1, name.size() - at - 2));
            return trimmed(name.substr(0, at));
        }
    }
    const auto ends_in = [&](std::string_view u, bool word) {
        // The name must be longer than the unit: a column called just "deg" keeps its name, and
        // the index of the character before the unit stays in range.
        if (name.size() <= u.size() || name.substr(name.size() - u.size()) != u)
            return false;
        // A word is one after a separator; the degree sign stands alone.
        return !word || separator(name[name.size() - u.size() - 1]);
    };
    for (const std::string_view u : k_degree_units) {
        if (ends_in(u, u != k_degree_units.back())) {
            unit = u;
            return trimmed(name.substr(0, name.size() - u.size()));
        }
    }
    // "theta_mrad" does not match "rad", because the m before it is no separator; the loop goes on
    // to "mrad".
    for (const std::string_view u : k_other_units) {
        if (ends_in(u, true)) {
            unit = u;
            return trimmed(name.substr(0, name.size() - u.size()));
        }
    }
    return name;
}

// The name's letters, in small ASCII letters, without the separators between words.
std::string folded(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (separator(c))
            continue;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

header_name read_header_name(std::string_view name) {
    // `unit` can be a view into this string and is read at the end, so the string must live as
    // long as the function runs.
    const std::string small = lowered(trimmed(name));
    std::string_view unit;
    const std::string base = folded(without_unit(small, unit));
    header_name h;
    if (any_of(base, k_beamwidth_names))
        h.role = column_role::beamwidth;
    else if (any_of(base, k_theta_names))
        h.role = column_role::theta;
    else
        return h;
    // Brackets can hold any text: "theta (turns)" counts as not in degrees, while empty brackets
    // count as no unit.
    h.degrees = unit.empty() || any_of(unit, k_degree_units);
    return h;
}

std::string listed_names(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out.append("'").append(names[i]).append("'");
    }
    return out;
}

header_pick columns_named(const std::vector<std::string_view>& names) {
    std::vector<std::size_t> found[2];
    header_pick pick;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const header_name h = read_header_name(names[i]);
        if (h.role == column_role::other)
            continue;
        // Checked before the matches are counted, so one such column refuses the header even when
        // another of the same role is in degrees.
        if (!h.degrees) {
            pick.wrong = "the header's '" + std::string(names[i]) +
                         "' is not in degrees, which omnidir-table reads";
            return pick;
        }
        found[h.role == column_role::beamwidth ? 0 : 1].push_back(i);
    }
    const std::size_t beamwidths = found[0].size();
    const std::size_t thetas = found[1].size();
    if (beamwidths == 1 && thetas == 1) {
        pick.beamwidth = found[0][0];
        pick.theta = found[1][0];
        return pick;
    }
    // When neither branch below applies, both names are unknown or both have the same role, and
    // the default columns 0 and 1 stand.
    if (names.size() == 2) {
        if (beamwidths == 1 && thetas == 0) {
            pick.beamwidth = found[0][0];
            // The other of two columns is 1 minus this one: a header of "x" and "bw" gives
            // beamwidth 1 and Theta 0.
            pick.theta = 1 - pick.beamwidth;
        } else if (thetas == 1 && beamwidths == 0) {
            pick.theta = found[1][0];
            pick.beamwidth = 1 - pick.theta;
        }
        return pick; // by position
    }
    // The last branch is reached only with one count at 1 and the other at 0, so testing
    // `beamwidths` is enough to name the missing column.
    if (beamwidths > 1 || thetas > 1)
        pick.wrong = std::string("the header names more than one ") +
                     (beamwidths > 1 ? "beamwidth" : "Theta") + " column";
    else if (beamwidths + thetas == 0)
        pick.wrong = "the header names no beamwidth and no Theta column";
    else
        pick.wrong = std::string("the header names no ") +
                     (beamwidths == 0 ? "beamwidth" : "Theta") + " column";
    pick.wrong +=
        ": give them with --columns B,T (the header's names are " + listed_names(names) + ")";
    return pick;
}

} // namespace omnidir::table
