// One run of omnidir-table: the pairs from the command line, a file or an inverse search,
// through the estimate, out as rows (and a plot), with a message for every row that fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "table/delimited_fields.h"
#include "table/exact_columns.h"
#include "table/exit_status.h"
#include "table/output_formats.h"
#include "table/pattern_file.h"
#include "table/plot_drawing.h"
#include "table/plot_file.h"
#include "table/text_encoding.h"
#include "table/value_ranges.h"

namespace omnidir::table {

enum class input_source : std::uint8_t {
    values,  // every combination of the beamwidths and the Theta values
    file,    // the pairs of a file, or of standard input
    inverse, // the beamwidth for a directivity, at each Theta value
    pattern, // one row from a measured pattern: its beamwidth, peak and exact directivity
};

struct table_request {
    input_source source = input_source::values;
    value_list beamwidths;
    value_list thetas;
    std::string input_path;         // "-": standard input
    std::optional<delimiter> split; // none: found in the input's first line
    bool decimal_comma = false;
    text_encoding encoding = text_encoding::utf8; // the input's; converted to UTF-8
    // Empty, or the beamwidth's and Theta's column, each a header name or a number from 1; the
    // other columns are passed through.
    std::vector<std::string> columns;
    typed_value wanted{};       // the directivity an inverse search looks for
    comparison_request compare; // --exact and --approximation
    std::string pattern_path;   // --pattern: "-" is standard input
    level_scale pattern_levels = level_scale::db;
    angle_convention pattern_angles = angle_convention::zenith;
    output_format format = output_format::csv;
    output_style style; // the CSV's delimiter, and a decimal comma in every number
    int digits = 2;
    bool quiet = false;      // no warnings; errors are still reported
    std::string output_path; // empty: standard output
    std::string plot_path;   // empty: no plot
    plot_format plot_as = plot_format::svg;
    plot_options plot;
};

exit_status run_table(const table_request& request);

} // namespace omnidir::table
