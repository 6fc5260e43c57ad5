// The columns a row gains beside the estimate: the exact directivity of a pattern family and the
// estimate's error against it (--exact), and other well-known estimates (--approximation). Used
// by the run of the table tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "numbers/approximations.h"
#include "numbers/exact_directivity.h"
#include "numbers/exact_status.h"

namespace omnidir::table {

struct comparison_request {
    std::optional<pattern_family> exact;
    std::vector<approximation> approximations; // in the order given, each once
};

// The column of an approximation: "square_root_db" for square-root.
std::string approximation_column(approximation a);

class comparison_columns {
  public:
    comparison_columns(const comparison_request& r, int digits) : request_(r), digits_(digits) {}
    bool empty() const { return !request_.exact && request_.approximations.empty(); }
    bool has_exact() const { return request_.exact.has_value(); }
    // exact_db and error_db with --exact, then one column per approximation.
    std::vector<std::string> names() const;
    // The texts of one row's columns, or the status that fails the row.
    exact_status fill(float beamwidth, float theta, float estimate);
    // The approximations' texts alone, after the exact columns that a pattern gives itself.
    exact_status fill_approximations(float beamwidth, float theta);
    const std::vector<std::string>& texts() const { return texts_; }
    // The exact directivity of the last row filled with --exact, for the plot.
    double exact_db() const { return exact_db_; }

  private:
    exact_status add_approximations(float beamwidth, float theta);

    comparison_request request_;
    int digits_;
    std::vector<std::string> texts_;
    double exact_db_ = 0;
};

} // namespace omnidir::table
