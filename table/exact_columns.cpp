// The exact and other estimates' columns of a row.
#include "table/exact_columns.h"

#include "table/output_formats.h"

namespace omnidir::table {

// Makes the names and texts of the columns beside a row's estimate. The names come from the
// request alone; for each row, fill or fill_approximations empties the shared texts and ends in
// add_approximations, which appends one text per approximation. The first status that is not ok
// ends the row early and can leave the texts incomplete, so they are to be read only after ok.
std::string approximation_column(approximation a) {
    std::string name(approximation_name(a));
    for (char& c : name)
        if (c == '-' || c == '.')
            c = '_';
    return name + "_db";
}

// Only position ties a name to its text, so this order must stay that of the pushes in fill and
// add_approximations.
std::vector<std::string> comparison_columns::names() const {
    std::vector<std::string> out;
    if (request_.exact) {
        out.emplace_back("exact_db");
        out.emplace_back("error_db");
    }
    for (const approximation a : request_.approximations)
        out.push_back(approximation_column(a));
    return out;
}

exact_status comparison_columns::fill(float beamwidth, float theta, float estimate) {
    texts_.clear();
    if (request_.exact) {
        const exact_outcome e = exact_directivity(*request_.exact, static_cast<double>(beamwidth),
                                                  static_cast<double>(theta));
        if (e.status != exact_status::ok)
            return e.status;
        // Stored only after the status check: a row that fails here leaves the earlier value in
        // exact_db().
        exact_db_ = e.directivity_db;
        texts_.push_back(rendered_double(e.directivity_db, digits_));
        texts_.push_back(
            rendered_double(static_cast<double>(estimate) - e.directivity_db, digits_));
    }
    return add_approximations(beamwidth, theta);
}

exact_status comparison_columns::fill_approximations(float beamwidth, float theta) {
    texts_.clear();
    return add_approximations(beamwidth, theta);
}

exact_status comparison_columns::add_approximations(float beamwidth, float theta) {
    for (const approximation a : request_.approximations) {
        const approximation_outcome o =
            approximate_directivity(a, static_cast<double>(beamwidth), static_cast<double>(theta));
        if (o.status != exact_status::ok)
            return o.status;
        texts_.push_back(rendered_double(o.directivity_db, digits_));
    }
    return exact_status::ok;
}

} // namespace omnidir::table
