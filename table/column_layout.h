// The columns of a file of pairs, from its first row (a header when no field of it is a number):
// the beamwidth's and Theta's, those --columns gives, else those the header names, else the first
// two; the others passed through, each under a name of its own. Used by the table tool's reading
// of its input.
#pragma once

#include <string>
#include <vector>

#include "table/delimited_fields.h"
#include "table/input_rows.h"

namespace omnidir::table {

class column_layout {
  public:
    // `columns`: empty, or the beamwidth's and Theta's column, each a header name or a number
    // from 1. Returns empty, or why the columns cannot be told from the first row (a usage
    // error).
    std::string choose(const std::vector<std::string>& columns, const delimited_fields& first,
                       bool header);

    const column_pick& pick() const { return pick_; }
    // The passed-through columns' names: the header's (numbered where the output has the name
    // already), or column_N.
    const std::vector<std::string>& names() const { return names_; }
    // "'a' and 'b'" when the first row was a header, else empty.
    const std::string& header_names() const { return header_names_; }
    // The passed-through texts of a row, or null when nothing is passed through.
    const std::vector<std::string>* passed(const delimited_fields& fields);

  private:
    std::string chosen_columns(const std::vector<std::string>& columns,
                               const delimited_fields& first, bool header,
                               std::size_t (&chosen)[2]) const;

    column_pick pick_;
    std::size_t count_ = 0;
    std::vector<std::size_t> passed_columns_;
    std::vector<std::string> names_;
    std::vector<std::string> passed_;
    std::string header_names_;
};

} // namespace omnidir::table
