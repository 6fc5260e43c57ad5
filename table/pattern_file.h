// A measured or simulated pattern read from a file for --pattern: an elevation cut (angle and
// level) or a theta-phi grid (theta, phi and level), with the file rules of --input (delimiters,
// quotes, comments, a header line, a decimal comma) and its columns by header name or number.
// Used by the run of the table tool, which hands the arrays to numbers/pattern_cut.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "numbers/pattern_cut.h"
#include "table/delimited_fields.h"

namespace omnidir::table {

struct pattern_request {
    level_scale levels = level_scale::db;
    angle_convention angles = angle_convention::zenith;
    std::optional<delimiter> split; // none: found in the first line
    bool decimal_comma = false;
    // Empty, or the angle and level columns (a cut) or the theta, phi and level columns (a grid),
    // each a header name or a number from 1. Empty: a file of two columns is a cut, of three a
    // grid.
    std::vector<std::string> columns;
};

struct pattern_table {
    std::vector<double> angles; // theta or elevation, as the file has them
    std::vector<double> phis;   // a grid's; empty for a cut
    std::vector<double> levels;
    std::vector<std::uint64_t> lines; // each point's line in the file, for messages
    bool grid = false;
};

// The table, or nullopt with `message` set (without the program's name): a line that holds no
// number where one is wanted, a column that the file does not have, a read error.
// `usage` is set when the fault is the command line's (--columns naming what is not there).
std::optional<pattern_table> read_pattern(std::FILE* in, const std::string& name,
                                          const pattern_request& r, std::string& message,
                                          bool& usage);

} // namespace omnidir::table
