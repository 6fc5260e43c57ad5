// The beamwidth and Theta columns of a file of pairs, found by the names its header gives them:
// in any order and case, with or without a unit of degrees (`beamwidth`, `bw`, `hpbw`,
// `Beamwidth (deg)`, `theta`, `pointing`, `theta_deg`, and the tool's own `beamwidth_deg` and
// `theta_deg`). Used by the table tool's reading of its input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace omnidir::table {

enum class column_role : std::uint8_t { other, beamwidth, theta };

struct header_name {
    column_role role = column_role::other;
    bool degrees = true; // false: a beamwidth or Theta in another unit ("theta (rad)")
};

header_name read_header_name(std::string_view name);

// The two columns (from 0) a header names, or, in `wrong`, why it names none and what to do.
// A header that names neither column is read by position when it has exactly two columns, as is
// one that names a column twice; with two columns, one named column makes the other the other.
struct header_pick {
    std::size_t beamwidth = 0;
    std::size_t theta = 1;
    std::string wrong; // not empty: a usage error
};

header_pick columns_named(const std::vector<std::string_view>& names);

// "'a', 'b' and 'c'": the header's names for a message.
std::string listed_names(const std::vector<std::string_view>& names);

} // namespace omnidir::table
